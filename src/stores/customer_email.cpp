/*
 * Checks addresses and moves them in and out of the customer record's fixed field. The same check
 * judges a typed address and the bytes found in a record, so what cannot be entered is not read
 * back either. Setting does no check of its own, so callers run it first.
 */
#include "stores/customer_email.h"

#include <cstring>

namespace billing {

namespace {

bool label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string email_problem(const std::string& a) {
  if (a.empty()) return "the address is empty";
  if (a.size() > kEmailRoom) return "an address is at most " + std::to_string(kEmailRoom) + " characters";
  // Unsigned, so that accented bytes reach the test for above 127 instead of counting as control
  // characters.
  for (unsigned char c : a) {
    if (c == ' ') return "an address has no blanks";
    if (c < 32 || c == 127) return "an address has no control characters";
    if (c > 127) return "an address is plain ASCII: letters without accents, digits and . _ - + @";
  }
  const std::size_t at = a.find('@');
  if (at == std::string::npos || a.find('@', at + 1) != std::string::npos)
    return "an address has one @, as in name@example.com";
  const std::string local = a.substr(0, at), domain = a.substr(at + 1);
  if (local.empty()) return "an address has a name before the @";
  if (local.find_first_of("\"(),:;<>[\\]") != std::string::npos)
    return "the name before the @ has none of \" ( ) , : ; < > [ \\ ]";
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos)
    return "the name before the @ neither begins nor ends with a dot, nor has two together";
  // Counts the dots passed, not the labels, since the break skips the last increment: example.com
  // ends with 1, and a bare name with 0, which is refused below.
  std::size_t labels = 0;
  for (std::size_t start = 0;; ++labels) {
    std::size_t dot = domain.find('.', start);
    std::string label = domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (label.empty() || label.front() == '-' || label.back() == '-')
      return "the domain after the @ is names apart by dots, as example.com";
    for (char c : label)
      if (!label_char(c)) return "the domain after the @ has only letters, digits, hyphens and dots";
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (labels < 1) return "the domain after the @ has a dot, as example.com";
  return "";
}

std::string email_of(const CustomerRecord& r) {
  const char* bytes = r.email;
  const std::size_t n = ::strnlen(bytes, sizeof r.email);
  // A field filled to its last byte has no NUL and so was not written by set_email.
  if (n == sizeof r.email) return "";
  std::string a(bytes, n);
  return email_problem(a).empty() ? a : "";
}

bool has_email_bytes(const CustomerRecord& r) {
  for (char c : r.email)
    if (c) return true;
  return false;
}

void set_email(CustomerRecord& r, const std::string& address) {
  // Clearing first leaves no tail of a longer old address and ensures the closing NUL, as at most
  // kEmailRoom bytes are copied.
  std::memset(r.email, 0, sizeof r.email);
  std::memcpy(r.email, address.data(), std::min(address.size(), kEmailRoom));
}

}  // namespace billing
