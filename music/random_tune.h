// appform's choice of tune at start-up: one of its three, from the time of day.
#pragma once

void start_random_tune();
