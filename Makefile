# The README's commands. Each one installs what is missing, configures and builds in build/.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps deps-run program build run test check bench install package clean

all: build

# Two sets of Debian packages (scripts/install-deps): `run` for the program alone, `test` for everything.
deps:
	@scripts/install-deps test
deps-run:
	@scripts/install-deps run

# Builds in $(BUILD) say one line and then only what the compiler says: no per-file progress, no "Built target"
# lines (CMake's rule and target messages off), and no directory lines from the make that cmake --build runs.
# CMake's own status lines go to /dev/null; its warnings and errors, like the compiler's, come on standard error.
QUIET_CMAKE = -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(QUIET_CMAKE)
# $(call BUILD_IN,FOLDER,WHAT,TARGET OPTIONS); BUILD_TARGETS builds in $(BUILD).
BUILD_IN = echo "make: building $(2) in $(1)/" && cmake --build $(1) -j $(JOBS) $(3) -- --no-print-directory
BUILD_TARGETS = $(call BUILD_IN,$(BUILD),$(1),$(2))

# The program alone, for `make run` and `make install` on a machine with the run set only: a build folder made here
# leaves the tests out (GoogleTest may be missing); one that exists keeps its settings (make check turns the tests
# on), and is configured again only if its build messages are still on.
program: deps-run
	@grep -qx 'CMAKE_TARGET_MESSAGES:BOOL=OFF' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  $(CONFIGURE) $$([ -f $(BUILD)/CMakeCache.txt ] || echo -DBUILD_TESTING=OFF) >/dev/null
	@$(call BUILD_TARGETS,the program,--target kinovex)

build: deps
	@$(CONFIGURE) -DBUILD_TESTING=ON >/dev/null
	@$(call BUILD_TARGETS,everything)

run: program
	@scripts/run-default $(BUILD)

# The whole suite, then the same suite with the scalar kernels, sanitized, then built with ThreadSanitizer, then a
# short run of every fuzz target; `make check` is the first part alone, for a quick look while working. Each stage
# is a target here and says one line (scripts/test-stages), its whole output in $(TEST_LOGS)/NAME.log; a stage is
# added as TARGET:NAME.
TEST_LOGS ?= $(BUILD)/test-logs
TEST_STAGES = check:suite test-scalar:scalar-suite test-sanitize:sanitized-suite test-thread:ThreadSanitizer-suite \
  fuzz-short:fuzz
test:
	@MAKE='$(MAKE)' scripts/test-stages $(TEST_LOGS) $(TEST_STAGES)

check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds the whole suite in the folder $(1) with the CMake switch $(2) on (cmake/Sanitize.cmake) and runs it under
# the environment $(3). A report ends its process with exit code 86, which no test expects; the reports also go to
# files in $(1)/sanitizer-logs, so that one from a program a test runs, whose output the test may not show, is
# shown there and still fails the run.
define SANITIZED_SUITE
@cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(QUIET_CMAKE) -D$(2)=ON >/dev/null
@$(call BUILD_IN,$(1),everything)
@rm -rf $(1)/sanitizer-logs && mkdir -p $(1)/sanitizer-logs
@cd $(1) && $(3) ctest --output-on-failure -j $(JOBS); status=$$?; \
  if [ -n "$$(ls -A sanitizer-logs)" ]; then cat sanitizer-logs/*; echo "sanitizer reports above" >&2; status=1; fi; \
  exit $$status
endef
.PHONY: test-scalar test-sanitize test-thread fuzz-short

# The whole suite once more in $(SCALAR_BUILD), built with the one-lane kernels alone (KINOVEX_SCALAR_KERNELS), as
# for a processor other than x86-64: the same bits.
SCALAR_BUILD ?= build-scalar
test-scalar: deps
	@cmake -S . -B $(SCALAR_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(QUIET_CMAKE) -DKINOVEX_SCALAR_KERNELS=ON >/dev/null
	@$(call BUILD_IN,$(SCALAR_BUILD),everything)
	@cd $(SCALAR_BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more, built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer in
# $(ASAN_BUILD). LeakSanitizer scans no thread-local storage (use_tls=0): in the dynamic thread-local storage of the
# libraries OpenGL loads it finds entries this glibc has left stale, and its tracer then crashes now and then at a
# process's end ("Tracer caught signal 11"). The program keeps no pointer to the heap there.
ASAN_BUILD ?= build-asan
ASAN_ENV = ASAN_OPTIONS=exitcode=86:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$(abspath $(ASAN_BUILD))/sanitizer-logs/asan \
  UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(abspath cmake/lsan.supp):print_suppressions=0:use_tls=0
test-sanitize: deps
	$(call SANITIZED_SUITE,$(ASAN_BUILD),KINOVEX_SANITIZE,$(ASAN_ENV))

# The whole suite once more, built with ThreadSanitizer in $(TSAN_BUILD): the worker of a later run beside the
# window's event loop. Mesa's software renderer draws on the calling thread (LP_NUM_THREADS=0): its own drawing
# threads synchronise inside the uninstrumented library, where the sanitizer cannot see it, and would be reported.
TSAN_BUILD ?= build-tsan
TSAN_ENV = LP_NUM_THREADS=0 TSAN_OPTIONS=exitcode=86:second_deadlock_stack=1:log_path=$(abspath $(TSAN_BUILD))/sanitizer-logs/tsan
test-thread: deps
	$(call SANITIZED_SUITE,$(TSAN_BUILD),KINOVEX_THREAD_SANITIZE,$(TSAN_ENV))

# A short run of every fuzz target, FUZZ_SECONDS each, built with clang++ in $(FUZZ_BUILD) (fuzz/run).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz-short: deps
	@fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# make install PREFIX=DIR (default /usr/local); DESTDIR=DIR stages the installation under DIR.
PREFIX ?= /usr/local
install: program
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package $(BUILD)/kinovex_1.60_amd64.deb.
package: build
	@cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
