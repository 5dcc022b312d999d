// The alias goes through the same replacement as a typed character; control bytes, which no
// caller types into a name, are left out.
#include "forms/caller_handle.h"

#include "forms/field_editor.h"
#include "machine/caller.h"

KString caller_handle(int16_t width) {
  KString value;
  for (const char* at = caller_alias(); *at != 0 && value.length < width; ++at) {
    const auto typed = static_cast<uint8_t>(*at);
    if (typed < 0x20 || typed == 0x7F) continue;
    kstr_append(value, house_style(typed));
  }
  return value;
}
