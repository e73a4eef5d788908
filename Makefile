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

# Configures a build folder: $(1) the folder, $(2) the options. cmake's warnings and errors always
# show; its progress lines ("-- ...", the packages it looked for and did not find among them) are kept
# in the folder's configure.log and shown only when the configure fails.
configure_in = @mkdir -p $(1) && cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(2) \
	>$(1)/configure.log || { cat $(1)/configure.log; echo "cmake could not configure $(1)" >&2; exit 1; }

configure: deps
	$(call configure_in,$(BUILD),$(CMAKE_FLAGS))

build: configure
	@cmake --build $(BUILD)

run: build
	@bash scripts/run-program $(BUILD)/Lorvik/lorvik

test: build sanitize-build fuzz-build
	@SANITIZE_BUILD=$(SANITIZE_BUILD) FUZZ_BUILD=$(FUZZ_BUILD) bash scripts/run-tests $(BUILD)

# The unit and UI tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-build: deps
	$(call configure_in,$(SANITIZE_BUILD),-DLORVIK_SANITIZE=ON -DLORVIK_BENCH=OFF $(CMAKE_FLAGS))
	@cmake --build $(SANITIZE_BUILD)

# The libFuzzer targets (clang). `make fuzz FUZZ_SECONDS=600` runs each for that long, one after another.
fuzz-build: deps
	$(call configure_in,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DLORVIK_FUZZ=ON -DLORVIK_TESTS=OFF \
		-DLORVIK_BENCH=OFF)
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
