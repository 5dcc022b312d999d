// appform's choice of tune at start-up: one of its three, at random.
#pragma once

void start_random_tune();
