#include "delivery/message.h"

#include <gmime/gmime.h>

#include <mutex>
#include <random>

namespace delivery {

namespace {

void init_gmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// GMime's objects, let go of when done with.
template <typename T>
struct Ref {
  T* p;
  explicit Ref(T* p) : p(p) {}
  ~Ref() {
    if (p) g_object_unref(p);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p; }
  T* get() const { return p; }
};

}  // namespace

std::string header_text(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return out;
}

namespace {

// 64 random bits in hex. Each thread that composes draws its own.
std::string random_hex() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random()));
  return hex;
}

}  // namespace

std::string new_message_id(const std::string& kind, long customer, const std::string& from_address) {
  std::string domain = from_address.substr(from_address.find('@') + 1);
  const std::string tail = random_hex();
  return "tallowby." + header_text(kind) + "." + std::to_string(customer) + "." + tail + "@" + header_text(domain);
}

std::string compose_message(const MessageParts& m, bool crlf) {
  init_gmime();
  Ref<GMimeMessage> message(g_mime_message_new(TRUE));
  auto add = [&](GMimeAddressType type, const Mailbox& box) {
    if (box.address.empty()) return;
    const std::string name = header_text(box.name);
    g_mime_message_add_mailbox(message.get(), type, name.empty() ? nullptr : name.c_str(),
                               header_text(box.address).c_str());
  };
  add(GMIME_ADDRESS_TYPE_FROM, m.from);
  add(GMIME_ADDRESS_TYPE_REPLY_TO, m.reply_to);
  add(GMIME_ADDRESS_TYPE_TO, m.to);
  g_mime_message_set_subject(message.get(), header_text(m.subject).c_str(), "utf-8");
  // The local zone read once a process, not again for every message.
  static GTimeZone* const local = g_time_zone_new_local();
  GDateTime* utc = g_date_time_new_from_unix_utc(m.date);
  GDateTime* date = g_date_time_to_timezone(utc, local);
  g_mime_message_set_date(message.get(), date);
  g_date_time_unref(date);
  g_date_time_unref(utc);
  g_mime_message_set_message_id(message.get(), header_text(m.message_id).c_str());

  Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
  // A boundary of our own random bits: GMime would read the system's
  // random device for each message. "=_" is in no base64 or
  // quoted-printable text, so no part can hold it.
  g_mime_multipart_set_boundary(mixed.get(), ("=_tallowby_" + random_hex() + random_hex()).c_str());
  Ref<GMimeTextPart> body(g_mime_text_part_new_with_subtype("plain"));
  g_mime_text_part_set_text(body.get(), m.body.c_str());
  g_mime_multipart_add(mixed.get(), GMIME_OBJECT(body.get()));

  Ref<GMimePart> pdf(g_mime_part_new_with_type("application", "pdf"));
  g_mime_part_set_filename(pdf.get(), header_text(m.attachment_name).c_str());
  Ref<GMimeStream> bytes(g_mime_stream_mem_new_with_buffer(m.attachment.data(), m.attachment.size()));
  Ref<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(bytes.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(pdf.get(), content.get());
  g_mime_part_set_content_encoding(pdf.get(), GMIME_CONTENT_ENCODING_BASE64);
  g_mime_multipart_add(mixed.get(), GMIME_OBJECT(pdf.get()));
  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  // Every part 7-bit clean: the text quoted-printable where it is not ASCII.
  g_mime_object_encode(GMIME_OBJECT(message.get()), GMIME_ENCODING_CONSTRAINT_7BIT);

  GMimeFormatOptions* format = g_mime_format_options_clone(nullptr);
  g_mime_format_options_set_newline_format(format, crlf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
  Ref<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), format, out.get());
  g_mime_format_options_free(format);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

}  // namespace delivery
