// reqform, the request generator: its main routine and boot text, the request form with its
// two list pages, the request file and the closing scroll, over the records they share (the
// answers and the form's navigation state), which tests reach and reset.
#pragma once
#include <cstdint>

#include "console/kstring.h"
#include "console/screen_image.h"
#include "forms/key_prompt.h"

constexpr int comment_count = 12;

// The form's answers, held for the whole run. A check box holds " " (not ticked) or "!"
// (ticked) while the form runs; the writer turns the four into "yep" or "nopez".
struct RequestAnswers {
  KString handle;
  KString board_name;
  KString board_number;
  KString phone_number;
  KString anzi_sort;   // the chosen type's text, set each time the type list is left
  KString other_sort;  // the free text of the type list's fifth row
  KString logo;
  KString drawing;
  KString lit;
  KString ascii;
  KString artist;
  KString writer;
  KString coder;
  KString anzi_length;
  KString comments[comment_count];
};

// Where the form stands, shared by the form and its two pages.
struct RequestNavigation {
  int16_t form_state;  // 1..22, the state to run next
  bool save_requested;
  bool abort_requested;
  int16_t list_choice;  // 1..5, the marked row of the type list
  int16_t box_cursor;   // 1..4, the marked check box
  uint8_t last_key;     // the key code a page read last
};

extern RequestAnswers request_answers;
extern RequestNavigation navigation;

// The program entry and the reset of every global record (console, fader, the form's).
void reqform_main();
void reqform_reset();

void show_boot_log();
void show_closing_screen();  // a closing art screen drawn at random
void run_request_form();
void run_type_list();
void run_material_boxes();
void write_request_file();
void play_closing_scroll();
// The closing scroll's key prompt: "trash a key" at column 35, row 23.
extern const KeyPromptPlace reqform_key_prompt;

// The request type that brings the coder field in.
extern const char* const intro_text;
bool lit_ticked();
bool intro_chosen();

// The form's transitions: the state that follows `state` when its field is left by back or by
// any other exit, under the two conditions. States 5 and 6 (the list pages) choose their own.
int16_t request_transition(int16_t state, bool back, bool lit_is_ticked, bool intro_is_chosen);

// The file name built from a handle: "nobody" when empty, the dots taken out of its first eight
// kept characters, ".req" appended.
KString request_file_name_of(const KString& handle);

// The stored screens.
extern const ScreenImage image_request_form;
extern const ScreenImage image_closing_0;
extern const ScreenImage image_closing_1;
extern const ScreenImage image_closing_2;
