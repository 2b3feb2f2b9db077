"""An SMTP server for the mail tests: listens on one address, port 25, and keeps every message it accepts.

Usage: smtp_sink.py ADDRESS PORT FOLDER

Each message becomes FOLDER/message-N.json: the HELO name, the envelope, the raw data (base64) and the
headers as Python's mail parser reads them, the Date also as an ISO 8601 text. Prints "listening" once it
accepts connections; exits with 2 when it cannot listen. Ends on SIGTERM or when its standard input closes,
so that it does not outlive a test that crashed.
"""

import base64
import email
import email.policy
import email.utils
import json
import os
import signal
import sys
import threading

from aiosmtpd.controller import Controller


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
    address, port, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    controller = Controller(KeepingHandler(folder), hostname=address, port=port)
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
