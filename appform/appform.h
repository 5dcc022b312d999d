// appform, the membership application generator: its main routine, title menu and exit, and
// the operations its other parts (form, info page, after-save screens) provide.
#pragma once
#include <cstdint>

#include "console/screen_image.h"
#include "forms/key_prompt.h"

extern int16_t menu_item;  // 1 form, 2 info page, 3 exit, 4 leaving

void appform_main();
void appform_reset();

void show_random_title();
void run_title_menu();
void run_exit_sequence();

// The stored screens.
extern const ScreenImage image_title_0;
extern const ScreenImage image_title_1;
extern const ScreenImage image_title_2;
extern const ScreenImage image_exit;

// The info page and its display operations on the CRT controller.
extern const PageImage image_info_page;
void show_info_page();
void set_start_address(uint16_t cells);
void set_preset_row_scan(uint8_t lines);
void wait_while_retrace();
void wait_until_retrace();

// The application form (its record in appform/application_form.h), the file written after a
// save, and the screens that follow a save.
extern const ScreenImage image_form;
extern const ScreenImage image_after_save_0;
extern const ScreenImage image_after_save_1;
extern const ScreenImage image_after_save_2;
void run_application_form();
void write_application_file();
void run_after_save();
// The after-save screens' key prompt: "Crash a key" at column 69, row 24.
extern const KeyPromptPlace appform_key_prompt;
