# kwz-forms: `make` installs what the build needs (Debian packages), configures and builds;
# `make run` starts appform (`make run PROG=reqform`); `make test` runs every test;
# `make bench` runs the benchmarks and prints their table.
BUILD ?= build
PROG ?= appform
JOBS ?= $(shell nproc)
SANITIZE_BUILD ?= build-sanitize

PACKAGES = build-essential cmake clang libclang-rt-14-dev pkg-config googletest libgtest-dev libbenchmark-dev \
  libfreetype-dev libpng-dev fonts-pc libsdl2-dev libadplug-dev libbinio-dev \
  libvterm-dev libx11-dev tmux xvfb xdotool xauth evilwm sox util-linux clang-tidy cppcheck \
  telnet openssh-server openssh-client inetutils-telnetd

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

PREFIX ?= /usr/local

.PHONY: all deps configure build run test bench install clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/$(PROG) $(ARGS)

# The tests run twice: in the ordinary build, then built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, where the fuzz programs also get a short run each.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	@CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKWZ_SANITIZE=ON -DKWZ_FUZZ=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# Every benchmark program in turn, then one table of what they measured (bench/run.sh).
bench: build
	@bench/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
