# The two commands of the README: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
CMAKE_FLAGS ?=
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: all deps configure build run test install uninstall clean sanitize-build fuzz-build fuzz reliability-report \
	package-deps package package-check

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	@bash scripts/run-program $(BUILD)/Lorvik/lorvik

test: build sanitize-build fuzz-build
	@SANITIZE_BUILD=$(SANITIZE_BUILD) FUZZ_BUILD=$(FUZZ_BUILD) bash scripts/run-tests $(BUILD)

# The unit and UI tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-build: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVIK_SANITIZE=ON \
		-DLORVIK_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD)

# The libFuzzer targets (clang). `make fuzz FUZZ_SECONDS=600` runs each for that long, one after another.
fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DLORVIK_FUZZ=ON -DLORVIK_TESTS=OFF -DLORVIK_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz_targets

fuzz: fuzz-build
	@bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# docs/RELIABILITY.md from the last fuzz runs and the fault-injection and sanitizer test results.
reliability-report:
	@bash scripts/reliability-report $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)

# Puts the program folder under ~/.local/share/lorvik with a launcher in the application menu.
install: build
	@bash scripts/install-user $(BUILD)/Lorvik

# Removes what install put there and nothing else; config.ini, tmp.bmp and webdata stay unless PURGE=1.
uninstall:
	@bash scripts/uninstall-user

# The README's pictures in docs/screenshots/, made from the staged program under Xvfb.
.PHONY: screenshots
screenshots: build
	@bash scripts/screenshots $(BUILD)

# The Debian package, built by dpkg-buildpackage from a copy of the project: dist/lorvik_<version>_<arch>.deb.
package-deps:
	@bash scripts/install-deps package

package: package-deps
	@bash scripts/package dist

# lintian, the launcher and the AppStream metadata checked; then the package installed on a fresh
# minimal Debian 12 and used by two users there (scripts/package-check).
package-check: package
	@bash scripts/package-check dist

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) dist
