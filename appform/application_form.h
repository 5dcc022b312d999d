// The application form's record and flags: the 23 answers, the field in work, and the two
// ends of the form. They live for the whole run: the writer reads them after a save, and the
// next start of the form blanks them.
#pragma once
#include <cstdint>

#include "console/kstring.h"

struct ApplicationAnswers {
  KString handle;
  KString abbreviation;
  KString real_name;
  KString street;
  KString zip_and_state;
  KString country;
  KString phone_number;
  KString age;
  KString sex;
  KString artist;
  KString coder;
  KString writer;
  KString vga_artist;
  KString diztside;
  KString headquarter;
  KString modem_speed;
  KString years_of_bbsing;
  KString has_board;
  KString board_name;
  KString board_number;
  KString board_reference_1;
  KString board_reference_2;
  KString board_reference_3;
};

extern ApplicationAnswers application_answers;
extern int16_t form_state;  // the field in work, 1..23
extern bool save_requested;
extern bool abort_requested;

// One field of the form: where its frame stands, how many characters it takes, and the field
// after it and before it (0 where the board question decides).
struct FormField {
  KString ApplicationAnswers::*answer;
  int16_t column;
  int16_t row;
  int16_t width;
  int16_t next;
  int16_t back;
};

constexpr int form_field_count = 23;
extern const FormField form_fields[form_field_count];  // state 1 first

void application_form_reset();
extern KString application_file_name;  // the name the file was created under
