"""The messages of a folder (NNN.eml) parsed back with Python's email
package, for the mail tests: for each, "key: value" lines (line breaks in
a value as \\n) and a blank line; the attachment saved beside it as
NNN.pdf."""
import email
import email.policy
import email.utils
import glob
import os
import sys


def one(path):
    with open(path, "rb") as f:
        m = email.message_from_binary_file(f, policy=email.policy.default)
    out = []
    def put(k, v):
        out.append("%s: %s" % (k, str(v).replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")))
    put("file", os.path.basename(path))
    put("headers", ",".join(k.lower() for k in m.keys()))
    for h in ("from", "reply-to", "to", "subject", "message-id", "date"):
        put(h, m.get(h, ""))
    to = m.get("to")
    if to is not None and len(to.addresses) == 1:
        put("to-name", to.addresses[0].display_name)
        put("to-address", to.addresses[0].addr_spec)
    raw_to = [l for l in m.as_bytes().split(b"\n") if l.lower().startswith(b"to:")]
    put("raw-to", raw_to[0].decode("ascii", "replace").strip() if raw_to else "")
    put("date-parsed", bool(email.utils.parsedate_to_datetime(m.get("date"))) if m.get("date") else False)
    body = m.get_body(("plain",))
    put("body", body.get_content() if body else "")
    for part in m.iter_attachments():
        put("attachment-type", part.get_content_type())
        put("attachment-name", part.get_filename())
        put("attachment-encoding", part.get("content-transfer-encoding", ""))
        pdf = path[:-4] + ".pdf"
        with open(pdf, "wb") as f:
            f.write(part.get_content())
        put("attachment", pdf)
    print("\n".join(out) + "\n")


for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.eml"))):
    one(path)
