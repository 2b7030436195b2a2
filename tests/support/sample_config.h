// The configuration of the sample business that tests, fuzz targets and
// benchmarks start their offices from. Header only: it needs nothing but
// the record.
#pragma once

#include <string>

#include "dos/text_slot.h"
#include "stores/config_record.h"

namespace testing_support {

inline billing::ConfigRecord sample_config(const std::string& data_dir = "C:\\$DATA\\") {
  billing::ConfigRecord r{};
  dos::set_slot(r.business_name, "Greenway Lawn Care");
  dos::set_slot(r.business_street1, "12 Elm Street");
  dos::set_slot(r.business_city, "Springfield");
  dos::set_slot(r.business_state, "Ohio");
  dos::set_slot(r.business_zip, "45501");
  dos::set_slot(r.business_phone, "(937) 555-0142");
  dos::set_slot(r.service_message, "Lawn Care");
  r.sales_tax_rate = 0.06f;
  dos::set_slot(r.due_day, "15");
  dos::set_slot(r.diskette_drive, "A");
  dos::set_slot(r.before_or_after, "A");
  dos::set_slot(r.program_dir, "C:\\");
  dos::set_slot(r.data_dir, data_dir);
  dos::set_slot(r.keyboard_help, "N");
  dos::set_slot(r.business_country, "USA");
  dos::set_slot(r.country_on_invoice, "N");
  dos::set_slot(r.printer_port, "LPT1");
  dos::set_slot(r.version_text, "Version 3.00 03/05/95");
  return r;
}

}  // namespace testing_support
