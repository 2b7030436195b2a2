// A customer's e-mail address, kept in the customer record's last 76 bytes
// (offset 436): up to 75 characters and a NUL. Those bytes were reserved
// and are zero in every file this system made before, so an old data folder
// holds no address and stays valid; the billing program writes them back
// as it read them. Bytes there that are not an address by the rule below
// (another program's, or damage) are taken as no address.
//
// The rule, for a plausible address and nothing a mail header could be
// bent by: local@domain, printable ASCII only (no blank, no control byte,
// so no CR or LF), one @, the local part without the characters that
// quote or separate addresses ("(),:;<>[\]), the domain two or more labels
// of letters, digits and hyphens.
#pragma once

#include <string>

#include "stores/records.h"

namespace billing {

constexpr std::size_t kEmailRoom = sizeof(CustomerRecord::email) - 1;  // 75

// Why `address` is not one the record can hold; empty when it is.
std::string email_problem(const std::string& address);
// The record's address; empty when it holds none (or nothing that is one).
std::string email_of(const CustomerRecord& r);
// Whether the address bytes hold anything at all: zero is no address.
bool has_email_bytes(const CustomerRecord& r);
// Sets the address (already checked) or, given "", clears the bytes to zero.
void set_email(CustomerRecord& r, const std::string& address);

}  // namespace billing
