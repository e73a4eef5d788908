# The two commands of the README: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
CMAKE_FLAGS ?=
SANITIZE_BUILD ?= build-asan

.PHONY: all deps configure build run test install uninstall clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	@bash scripts/run-program $(BUILD)/Lorvik/lorvik

test: build
	@bash scripts/run-tests $(BUILD)

# Puts the program folder under ~/.local/share/lorvik with a launcher in the application menu.
install: build
	@bash scripts/install-user $(BUILD)/Lorvik

# Removes it again; config.ini (the favourites) stays unless PURGE=1.
uninstall:
	@bash scripts/uninstall-user

# The README's pictures in docs/screenshots/, made from the staged program under Xvfb.
.PHONY: screenshots
screenshots: build
	@bash scripts/screenshots $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
