"""An SMTP server for the mail tests: listens on one address and port and keeps every message it accepts.

Usage: smtp_sink.py ADDRESS PORT FOLDER [--starttls CERT KEY | --tls CERT KEY] [--auth USER PASSWORD]
                    [--only-login]

--starttls offers STARTTLS and requires it before anything but EHLO, HELO, NOOP and QUIT; --tls speaks TLS from
the first byte. --auth requires AUTH (PLAIN or LOGIN, or LOGIN alone with --only-login) with this account before
a mail, over TLS only. Every command line received goes to FOLDER/commands.log as "tls LINE" or "plain LINE".

Each message becomes FOLDER/message-N.json: the HELO name, the envelope, the raw data (base64) and the
headers as Python's mail parser reads them, the Date also as an ISO 8601 text. Prints "listening" once it
accepts connections; exits with 2 when it cannot listen. Ends on SIGTERM or when its standard input closes,
so that it does not outlive a test that crashed.
"""

import argparse
import base64
import email
import email.policy
import email.utils
import json
import os
import signal
import sys
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class RecordingSMTP(SMTP):
    """Writes every line the client sends, with whether it came over TLS, before the server reads it."""

    def __init__(self, handler, commands, **kwargs):
        super().__init__(handler, **kwargs)
        self._commands = commands

    def _client_connected_cb(self, reader, writer):
        super()._client_connected_cb(reader, writer)
        for name in ("readuntil", "readline"):
            original = getattr(reader, name)

            async def recorded(*args, _original=original, **kw):
                line = await _original(*args, **kw)
                if not getattr(self, "_in_data", False):
                    secure = self.transport is not None and self.transport.get_extra_info("ssl_object") is not None
                    with open(self._commands, "a") as out:
                        out.write("%s %s\n" % ("tls" if secure else "plain", line.rstrip(b"\r\n").decode("latin-1")))
                return line

            setattr(reader, name, recorded)

    async def smtp_DATA(self, arg):
        self._in_data = True
        try:
            return await super().smtp_DATA(arg)
        finally:
            self._in_data = False


class RecordingController(Controller):
    def __init__(self, handler, commands, **kwargs):
        super().__init__(handler, **kwargs)
        self._commands = commands

    def factory(self):
        return RecordingSMTP(self.handler, self._commands, **self.SMTP_kwargs)


class KeepingHandler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        date = message.get("Date")
        parsed = email.utils.parsedate_to_datetime(date) if date else None
        self.count += 1
        record = {
            "helo": session.host_name,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": base64.b64encode(raw).decode("ascii"),
            "headers": {key: str(value) for key, value in message.items()},
            "date": parsed.isoformat() if parsed else "",
        }
        path = os.path.join(self.folder, "message-%d.json" % self.count)
        with open(path + ".part", "w") as out:
            json.dump(record, out)
        os.replace(path + ".part", path)
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("address")
    parser.add_argument("port", type=int)
    parser.add_argument("folder")
    parser.add_argument("--starttls", nargs=2)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--auth", nargs=2)
    parser.add_argument("--only-login", action="store_true")
    args = parser.parse_args()
    options = {}
    for mode in ("starttls", "tls"):
        files = getattr(args, mode)
        if files:
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(files[0], files[1])
            if mode == "starttls":
                options.update(tls_context=context, require_starttls=True)
            else:
                options.update(ssl_context=context)
    if args.auth:
        user, password = args.auth[0].encode(), args.auth[1].encode()

        def authenticator(server, session, envelope, mechanism, auth_data):
            accepted = isinstance(auth_data, LoginPassword) and auth_data == (user, password)
            return AuthResult(success=accepted, handled=False)  # a refusal is answered with 535

        # aiosmtpd counts only STARTTLS as TLS; over implicit TLS it must be told that AUTH may be offered.
        options.update(authenticator=authenticator, auth_required=True, auth_require_tls=not args.tls)
        if args.only_login:
            options.update(auth_exclude_mechanism=["PLAIN"])
    commands = os.path.join(args.folder, "commands.log")
    controller = RecordingController(KeepingHandler(args.folder), commands, hostname=args.address, port=args.port,
                                     **options)
    try:
        controller.start()
    except Exception as error:  # the address is taken or cannot be bound
        print("cannot listen: %s" % error, file=sys.stderr, flush=True)
        sys.exit(2)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
    print("listening", flush=True)
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
