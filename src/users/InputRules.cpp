/*
 * Checks names, passwords and e-mail addresses one rule at a time and returns the first rule
 * broken as a phrase, so a caller shows one problem per entry. asSentence turns that phrase into a
 * sentence for display.
 */
#include "users/InputRules.h"

#include "platform/Windows1252.h"

#include <algorithm>

namespace {

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isOutsideWindows1252(const QString& text)
{
    // A character counts as outside the encoding when Windows1252::codeOf gives '?' for it; a real
    // '?' is excluded first, since its code is also '?'.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c != u'?' && Windows1252::codeOf(c) == '?'; });
}

// The rules shared by names and passwords: both end at the login's first ",", and both cross the wire in
// Windows-1252.
QString brokenLoginTextRule(const QString& text, const QString& what)
{
    // The checks run in this order and stop at the first hit: a name with both a comma and a
    // control character reports only the comma.
    if (text.contains(u','))
        return what + QStringLiteral(" must not contain \",\"");
    if (hasControlCharacter(text))
        return what + QStringLiteral(" must not contain control characters");
    if (isOutsideWindows1252(text))
        return what + QStringLiteral(" must not contain letters outside Windows-1252");
    return {};
}

} // namespace

namespace InputRules {

QString brokenAddressRule(const QString& address)
{
    const QString what = QStringLiteral("an e-mail address");
    if (hasControlCharacter(address))
        return what + QStringLiteral(" must not contain control characters");
    if (std::any_of(address.cbegin(), address.cend(), [](QChar c) { return c.isSpace(); }))
        return what + QStringLiteral(" must not contain blanks");
    if (address.contains(u'<') || address.contains(u'>'))
        return what + QStringLiteral(" must not contain \"<\" or \">\"");
    if (address.count(u'@') != 1)
        return what + QStringLiteral(" must contain exactly one \"@\"");
    if (address.size() > MaxAddressLength)
        return what + QStringLiteral(" must not be longer than %1 characters").arg(MaxAddressLength);
    return {};
}

QString brokenNameRule(const QString& name)
{
    const QString what = QStringLiteral("a name");
    const QString broken = brokenLoginTextRule(name, what);
    // The length limit is tested only after the shared rules pass, so a long name with a comma
    // reports the comma.
    if (broken.isEmpty() && name.size() > MaxNameLength)
        return what + QStringLiteral(" must not be longer than %1 characters").arg(MaxNameLength);
    return broken;
}

QString brokenPasswordRule(const QString& password)
{
    return brokenLoginTextRule(password, QStringLiteral("a password"));
}

QString asSentence(const QString& rule)
{
    if (rule.isEmpty())
        return {};
    // Only the first character is capitalised and a full stop is appended: "a password must not
    // contain control characters" becomes "A password must not contain control characters.".
    return rule.front().toUpper() + rule.mid(1) + u'.';
}

} // namespace InputRules
