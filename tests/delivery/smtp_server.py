"""An SMTP server for the mail tests (aiosmtpd): STARTTLS and a login on
a throw-away certificate, every message it takes kept as NNN.eml in a
folder, and the faults a test asks for.

    smtp_server.py FOLDER --cert C --key K [--user U --password P]
        [--refuse ADDRESS] [--drop-after K] [--hang-after K] [--plain]

Prints "ready PORT" once it listens on 127.0.0.1. --drop-after K: after
the K-th message is answered the server closes and ends (the network
gone). --hang-after K: the message after the K-th is kept but never
answered, and the server ends (the answer never came).
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

args = None
taken = 0


def keep(envelope):
    global taken
    taken += 1
    name = os.path.join(args.folder, "%03d.eml" % taken)
    with open(name + ".part", "wb") as f:
        f.write(envelope.original_content)
        f.flush()
        os.fsync(f.fileno())
    os.rename(name + ".part", name)


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse and address == args.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: no such user here" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if args.hang_after is not None and taken == args.hang_after:
            keep(envelope)
            os._exit(0)
        keep(envelope)
        answer = "250 2.0.0 Ok: queued as %03d" % taken
        if args.drop_after is not None and taken == args.drop_after:
            await server.push(answer)
            os._exit(0)
        return answer


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user and \
        auth_data.password.decode() == args.password
    # handled=False: the server answers a refusal itself (535); aiosmtpd
    # takes a refusal as answered by the authenticator otherwise, and says
    # nothing, so the client waits.
    return AuthResult(success=ok, handled=False)


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument("folder")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--refuse")
    p.add_argument("--drop-after", type=int)
    p.add_argument("--hang-after", type=int)
    p.add_argument("--port", type=int, default=0)
    args = p.parse_args()
    kwargs = {}
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        kwargs.update(tls_context=context, require_starttls=True)
    if args.user:
        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=bool(args.cert))
    port = args.port
    if port == 0:
        import socket
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("ready %d" % port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
