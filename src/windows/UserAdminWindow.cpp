/*
 * Manages the users of a UserDirectory through a list whose items each carry a slot number under
 * Qt::UserRole. Three entry boxes and two hidden OK buttons sit beside the list, and SetMode
 * arranges them either for typing a new name or for entering a password, its repeat and an e-mail
 * address. Key presses in the boxes pass through eventFilter, which sets the typed flags and moves
 * Enter on. cmdOK2_Click checks the name with UserAccounts, lists it with slot 0 and switches to
 * "useredit". cmdOK3_Click hands the boxes and flags to ConfirmUserEntry, whose outcome decides
 * the stored slot, the message and the next mode.
 */
#include "windows/UserAdminWindow.h"

#include "users/UserAccounts.h"
#include "users/UserDirectory.h"
#include "users/UserEntry.h"
#include "windows/EntryBox.h"
#include "windows/MessageBox.h"
#include "windows/PictureButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fixed width of the box column, so that showing or hiding its boxes and buttons never resizes the
// list or the button column.
constexpr int entryWidth = 210;

const QString NamePrompt = QStringLiteral("Please enter a User's name.");
const QString PasswordPrompt = QStringLiteral("Please enter a password.");
const QString RepeatPrompt = QStringLiteral("Please repeat the password.");
const QString EMailPrompt = QStringLiteral("Please enter email address.");

// A key that enters or removes text; moving between controls, confirming and leaving are not typing.
bool isTyping(const QKeyEvent& key)
{
    // Keys that produce no text, such as bare modifiers or arrows, reach the default branch and
    // count as not typing.
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return !key.text().isEmpty();
    }
}

bool isEnter(const QKeyEvent& key)
{
    // The main Return key and the keypad Enter act alike.
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// The prompt is a placeholder, grey and gone with the first character: it is never taken for content.
void showPrompt(QLineEdit* box, const QString& prompt, QLineEdit::EchoMode echo)
{
    // Clearing comes first because Qt draws a placeholder only in an empty box.
    box->clear();
    box->setPlaceholderText(prompt);
    box->setEchoMode(echo);
    box->show();
}

const QString EntryInProgress = QStringLiteral("Finish the entry in progress first, or leave it with Exit");

// A button greyed during an entry says why.
void allowDuringEntry(QPushButton* button, bool enabled)
{
    button->setEnabled(enabled);
    button->setToolTip(enabled ? QString() : EntryInProgress);
}

QPushButton* okButton(const char* objectName)
{
    // Both OK buttons start hidden, and only SetMode shows them.
    auto* button = new QPushButton(QStringLiteral("&OK"));
    button->setObjectName(QLatin1String(objectName));
    button->hide();
    return button;
}

} // namespace

UserAdminWindow::UserAdminWindow(UserDirectory& users, UserAccounts& accounts, QWidget* parent)
    : QDialog(parent), m_users(users), m_accounts(accounts)
{
    setObjectName(QStringLiteral("UserAdminWindow"));
    setWindowTitle(QStringLiteral("User"));
    // Exit is the default button until a mode makes one of the OK buttons the default.
    buildControls();
    m_cmdOKUser->setDefault(true);

    // Each listed user becomes an entry holding the slot reported for it. With no users the title
    // stays "User" without a count.
    const QList<ListedUser> listed = m_users.OpenUserList();
    for (const ListedUser& user : listed)
        addEntry(user.name, user.slot);
    if (!listed.isEmpty())
        showCount();
}

void UserAdminWindow::buildControls()
{
    auto* menuBar = new QMenuBar;
    QAction* mnuChgAdmin = menuBar->addAction(QStringLiteral("&Change Admin"));
    mnuChgAdmin->setObjectName(QStringLiteral("mnuChgAdmin"));
    connect(mnuChgAdmin, &QAction::triggered, this, &UserAdminWindow::changeAdminRequested);

    m_lstUser = new QListWidget;
    m_lstUser->setObjectName(QStringLiteral("lstUser"));
    m_lstUser->setMinimumWidth(170);

    m_cmdOK2 = okButton("cmdOK2");
    m_cmdOK3 = okButton("cmdOK3");
    const QString boxNames[3] = {QStringLiteral("Name or password"), QStringLiteral("Password repeated"),
                                 QStringLiteral("eMail address")};
    // The column keeps its place while its controls are hidden, so nothing moves between the modes.
    auto* column = new QWidget;
    column->setFixedWidth(entryWidth);
    auto* boxes = new QVBoxLayout(column);
    boxes->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        // Gives the names txtUser1 to txtUser3, matching the 1-based index that the txtUser_
        // handlers receive.
        const QByteArray name = "txtUser" + QByteArray::number(i + 1);
        m_txtUser[i] = entryBox(name.constData(), i < 2);
        // Routes each key press of a box to this window's eventFilter before the box sees it.
        m_txtUser[i]->installEventFilter(this);
        m_txtUser[i]->setAccessibleName(boxNames[i]);
        m_txtUser[i]->hide();
        boxes->addWidget(m_txtUser[i]);
        // Box 2 is never shown with cmdOK2, so cmdOK2 comes right below box 1.
        if (i == 1)
            boxes->addWidget(m_cmdOK2, 0, Qt::AlignRight);
    }
    boxes->addWidget(m_cmdOK3, 0, Qt::AlignRight);
    boxes->addStretch();

    m_cmdNewUser = pictureButton(QStringLiteral("&New User"), "new-user", "cmdNewUser");
    m_cmdEditUser = pictureButton(QStringLiteral("&Edit User"), "edit-user", "cmdEditUser");
    m_cmdDelUser = pictureButton(QStringLiteral("&Delete User"), "delete-user", "cmdDelUser");
    m_cmdOKUser = pictureButton(QStringLiteral("E&xit"), "exit", "cmdOKUser");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_cmdNewUser, m_cmdEditUser, m_cmdDelUser, m_cmdOKUser})
        button->setMinimumWidth(140);
    for (QPushButton* button : {m_cmdNewUser, m_cmdEditUser, m_cmdDelUser})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_cmdOKUser);

    auto* layout = new QHBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_lstUser);
    layout->addWidget(column);
    layout->addLayout(buttons);

    // Each OK button is wired to its own step: cmdOK2 confirms a name and cmdOK3 confirms a
    // password entry.
    connect(m_cmdNewUser, &QPushButton::clicked, this, &UserAdminWindow::cmdNewUser_Click);
    connect(m_cmdOK2, &QPushButton::clicked, this, &UserAdminWindow::cmdOK2_Click);
    connect(m_cmdEditUser, &QPushButton::clicked, this, &UserAdminWindow::cmdEditUser_Click);
    connect(m_cmdOK3, &QPushButton::clicked, this, &UserAdminWindow::cmdOK3_Click);
    connect(m_cmdDelUser, &QPushButton::clicked, this, &UserAdminWindow::cmdDelUser_Click);
    connect(m_cmdOKUser, &QPushButton::clicked, this, &QDialog::close);

    // Tab order follows the column from top to bottom. Qt skips hidden controls, so only the boxes
    // and buttons of the current mode are reached.
    const QList<QWidget*> order = {m_lstUser, m_txtUser[0], m_cmdOK2,      m_txtUser[1], m_txtUser[2],
                                   m_cmdOK3,  m_cmdNewUser, m_cmdEditUser, m_cmdDelUser, m_cmdOKUser};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// A box set back to its prompt holds nothing typed: its flag goes back, too, so that flags and boxes agree.
// The buttons that would act on another user wait while an entry is in progress.
void UserAdminWindow::SetMode(const QString& mode)
{
    QLineEdit* const box1 = m_txtUser[0];
    // Only box 1 is used, for the name. Its flag is reset because the same box and flag serve the
    // password later. New User stays enabled, so clicking it again starts the name entry over.
    if (mode == QStringLiteral("newuser")) {
        showPrompt(box1, NamePrompt, QLineEdit::Normal);
        m_passwordTyped = false;
        m_cmdOK2->setDefault(true);
        // Boxes 2 and 3 may still be visible from an earlier password entry, so they are hidden
        // here.
        m_txtUser[1]->hide();
        m_txtUser[2]->hide();
        m_cmdOK2->show();
        m_cmdOK3->hide();
        // The list is disabled so that its selection cannot change while an entry is open.
        // cmdOK3_Click depends on that selection.
        m_lstUser->setEnabled(false);
        allowDuringEntry(m_cmdEditUser, false);
        allowDuringEntry(m_cmdDelUser, false);
        box1->setFocus();
    } else if (mode == QStringLiteral("useredit")) {
        showPrompt(box1, PasswordPrompt, QLineEdit::Password);
        showPrompt(m_txtUser[1], RepeatPrompt, QLineEdit::Password);
        showPrompt(m_txtUser[2], EMailPrompt, QLineEdit::Normal);
        m_passwordTyped = m_repeatTyped = m_eMailTyped = false;
        m_cmdOK3->setDefault(true);
        m_cmdOK2->hide();
        m_cmdOK3->show();
        m_lstUser->setEnabled(false);
        allowDuringEntry(m_cmdNewUser, false);
        allowDuringEntry(m_cmdEditUser, false);
        allowDuringEntry(m_cmdDelUser, false);
        box1->setFocus();
    } else if (mode == QStringLiteral("normal")) {
        // The entry is over: the keyboard goes back to the list rather than to whatever follows the boxes.
        const QWidget* focus = focusWidget();
        // Focus is tested before hiding the boxes, because hiding a focused widget makes Qt move
        // the focus elsewhere.
        const bool entryHadFocus = focus && (focus == m_txtUser[0] || focus == m_txtUser[1] || focus == m_txtUser[2] ||
                                             focus == m_cmdOK2 || focus == m_cmdOK3);
        for (QLineEdit* box : m_txtUser)
            box->hide();
        m_cmdOK2->hide();
        m_cmdOK3->hide();
        m_lstUser->setEnabled(true);
        for (QPushButton* button : {m_cmdNewUser, m_cmdEditUser, m_cmdDelUser})
            allowDuringEntry(button, true);
        m_cmdOKUser->setDefault(true);
        if (entryHadFocus)
            m_lstUser->setFocus();
    }
}

bool UserAdminWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled; every other event passes through unchanged.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    for (int i = 0; i < 3; ++i) {
        if (watched != m_txtUser[i])
            continue;
        if (isEnter(key)) {
            txtUser_Enter(i + 1);
            // Consuming Enter keeps it from both the box and the dialog, whose default button
            // would otherwise be clicked as well.
            return true;
        }
        // The flag is set before the box receives the character, so it is true from the first key
        // pressed.
        if (isTyping(key))
            txtUser_KeyPress(i + 1);
    }
    return QDialog::eventFilter(watched, event); // the box then takes the key as usual
}

void UserAdminWindow::txtUser_KeyPress(int index)
{
    switch (index) {
    case 1:
        (m_cmdOK3->isHidden() ? m_cmdOK2 : m_cmdOK3)->setDefault(true);
        // For a name, the flag only tells cmdOK2_Click whether anything was typed.
        // SetMode("useredit") resets it before the password is entered.
        m_passwordTyped = true; // typing the name sets it too
        break;
    case 2:
        m_cmdOK3->setDefault(true);
        m_repeatTyped = true;
        break;
    case 3:
        m_cmdOK3->setDefault(true);
        m_eMailTyped = true;
        break;
    }
}

void UserAdminWindow::txtUser_Enter(int index)
{
    // The name is an entry of one box; a password and an address are one of three.
    if (!m_cmdOK2->isHidden()) {
        m_cmdOK2->click();
    } else if (index < 3) {
        // index is 1-based, so m_txtUser[index] is the next box. For example, Enter in box 1
        // (index 1) moves to m_txtUser[1], which is box 2.
        m_txtUser[index]->setFocus();
        m_txtUser[index]->selectAll();
    } else {
        m_cmdOK3->click();
    }
}

void UserAdminWindow::cmdNewUser_Click()
{
    // Users the list does not show (after a free slot) may fill the slots left, too.
    if (m_accounts.isFull()) {
        MessageBox::show(this, QStringLiteral("No more new users."), QMessageBox::Warning);
        return;
    }
    // Clearing the selection after switching modes means cmdOK3_Click finds no marked user and so
    // takes the last list entry, which is the one cmdOK2_Click adds.
    SetMode(QStringLiteral("newuser"));
    markNoUser();
}

void UserAdminWindow::cmdOK2_Click()
{
    const QString name = m_txtUser[0]->text();
    // An empty name with no key typed leaves the entry silently. A name that was typed and then
    // erased is instead passed to checkNewName.
    if (name.isEmpty() && !m_passwordTyped) {
        SetMode(QStringLiteral("normal"));
        return;
    }
    const UserAccounts::Outcome check = m_accounts.checkNewName(name);
    if (check.result != UserAccounts::Result::Done) {
        MessageBox::show(this, UserWindowText(check, name, m_accounts), QMessageBox::Warning);
        // Focus returns to box 1 with the rejected name still in it, so it can be corrected.
        m_txtUser[0]->setFocus();
        return;
    }
    // Slot 0 marks the entry as unsaved until cmdOK3_Click receives a slot from ConfirmUserEntry.
    addEntry(name, 0); // not stored before the entry is confirmed
    showCount();
    SetMode(QStringLiteral("useredit"));
}

void UserAdminWindow::cmdEditUser_Click()
{
    const int position = selectedPosition();
    if (position < 0) {
        MessageBox::show(this, QStringLiteral("Please mark a user!"), QMessageBox::Warning);
        return;
    }
    SetMode(QStringLiteral("useredit"));
    // This must run after SetMode, which clears box 3. The password boxes stay empty with their
    // placeholders.
    m_txtUser[2]->setText(m_users.GetUserField(UserEMail, slotAt(position)));
}

void UserAdminWindow::cmdOK3_Click()
{
    UserEntry entry;
    const int selected = selectedPosition();
    // The disabled list keeps the selection made before the entry began. For example, with four
    // entries and a new user being entered, position is 3.
    const int position = selected >= 0 ? selected : m_lstUser->count() - 1; // else the new user, added last
    // For a user added in this entry, the slot is still 0.
    entry.slot = slotAt(position);
    entry.name = m_lstUser->item(position)->text();
    entry.password = m_txtUser[0]->text();
    entry.repeat = m_txtUser[1]->text();
    entry.eMail = m_txtUser[2]->text();
    entry.passwordTyped = m_passwordTyped;
    entry.repeatTyped = m_repeatTyped;
    entry.eMailTyped = m_eMailTyped;

    const EntryOutcome outcome = ConfirmUserEntry(m_users, m_accounts, entry);
    // After a save, the flags return to false and the entry takes the slot from the outcome, so a
    // new user's 0 becomes its stored slot.
    if (outcome.saved) {
        m_passwordTyped = m_repeatTyped = m_eMailTyped = false;
        m_lstUser->item(position)->setData(Qt::UserRole, outcome.slot);
    }
    if (!outcome.message.isEmpty())
        MessageBox::show(this, outcome.message, outcome.exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    // Any other mode in the outcome leaves the controls arranged as they are.
    if (outcome.mode == EntryOutcome::Mode::Normal)
        SetMode(QStringLiteral("normal"));
    else if (outcome.mode == EntryOutcome::Mode::UserEdit)
        SetMode(QStringLiteral("useredit"));
    if (outcome.focusEMail) {
        m_txtUser[2]->setFocus();
        m_txtUser[2]->selectAll();
    }
}

void UserAdminWindow::cmdDelUser_Click()
{
    const int position = selectedPosition();
    if (position < 0) {
        MessageBox::show(this, QStringLiteral("Please mark a user!"), QMessageBox::Warning);
        return;
    }
    // Nothing is deleted unless the marked user's name is confirmed in the question.
    if (!MessageBox::ask(this, QStringLiteral("Delete user %1?").arg(m_lstUser->item(position)->text())))
        return;
    // Both the shown name and the slot are passed, and UserAccounts decides whether they still
    // belong together.
    const UserAccounts::Outcome deleted = m_accounts.deleteUser(m_lstUser->item(position)->text(), slotAt(position));
    if (deleted.result != UserAccounts::Result::Done) {
        MessageBox::show(this, UserWindowText(deleted, m_lstUser->item(position)->text(), m_accounts),
                         QMessageBox::Warning);
        return;
    }
    const int slot = deleted.slot;
    const int freed = deleted.freed;
    delete m_lstUser->takeItem(position);
    // Entries whose slot lies in the range from just above the deleted slot up to freed move down
    // one place. For example, with slot 2 deleted and freed 5, slots 3, 4 and 5 become 2, 3 and 4,
    // while slot 6 stays.
    for (int i = 0; i < m_lstUser->count(); ++i) {
        const int moved = slotAt(i);
        if (moved > slot && moved <= freed)
            m_lstUser->item(i)->setData(Qt::UserRole, moved - 1);
    }
    // The next edit or delete needs a new mark.
    markNoUser();
    showCount();
}

void UserAdminWindow::showCount()
{
    setWindowTitle(QStringLiteral("User: %1").arg(m_lstUser->count()));
}

void UserAdminWindow::addEntry(const QString& name, int slot)
{
    auto* item = new QListWidgetItem(name, m_lstUser);
    item->setData(Qt::UserRole, slot);
}

int UserAdminWindow::slotAt(int position) const
{
    // position must be a valid row. An entry added by cmdOK2_Click and not yet saved gives 0.
    return m_lstUser->item(position)->data(Qt::UserRole).toInt();
}

int UserAdminWindow::selectedPosition() const
{
    const QList<QListWidgetItem*> selected = m_lstUser->selectedItems();
    // With single or multiple selection alike, the first selected item decides the position.
    return selected.isEmpty() ? -1 : m_lstUser->row(selected.first());
}

void UserAdminWindow::markNoUser()
{
    m_lstUser->clearSelection();
    // The current item is cleared too, so no row stays highlighted as the keyboard's place.
    m_lstUser->setCurrentItem(nullptr);
}
