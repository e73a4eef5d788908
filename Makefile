# The two commands of the README: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
CMAKE_FLAGS ?=
SANITIZE_BUILD ?= build-asan

.PHONY: all deps configure build run test test-sanitize clean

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

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
