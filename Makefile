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
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF
BUILD_TARGETS = echo "make: building $(1) in $(BUILD)/" && cmake --build $(BUILD) -j $(JOBS) $(2) -- --no-print-directory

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

# The whole suite, then the same suite sanitized, then built with ThreadSanitizer, then a short run of every fuzz
# target; `make check` is the first part alone, for a quick look while working.
test:
	@$(MAKE) --no-print-directory check
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-thread
	@$(MAKE) --no-print-directory fuzz-short

check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more, built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (cmake/Sanitize.cmake) in $(ASAN_BUILD). A report ends its process with exit code 86, which no test expects; the
# address and leak reports also go to files, so that one from a program a test runs, whose output the test may not
# show, still fails the run.
ASAN_BUILD ?= build-asan
SANITIZER_LOGS = $(abspath $(ASAN_BUILD))/sanitizer-logs
SANITIZER_ENV = ASAN_OPTIONS=exitcode=86:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$(SANITIZER_LOGS)/asan \
  UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(abspath cmake/lsan.supp):print_suppressions=0
.PHONY: test-sanitize fuzz-short
test-sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVEX_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@rm -rf $(SANITIZER_LOGS) && mkdir -p $(SANITIZER_LOGS)
	@cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS); status=$$?; \
	  if [ -n "$$(ls -A $(SANITIZER_LOGS))" ]; then cat $(SANITIZER_LOGS)/*; echo "sanitizer reports above" >&2; status=1; fi; \
	  exit $$status

# The whole suite once more, built with ThreadSanitizer (cmake/Sanitize.cmake) in $(TSAN_BUILD): the worker of a
# later run beside the window's event loop. As for test-sanitize, a report ends its process with code 86 and also
# goes to a file, so one from the real program a test runs fails the run too. Mesa's software renderer draws on
# the calling thread (LP_NUM_THREADS=0): its own drawing threads synchronise inside the uninstrumented library,
# where the sanitizer cannot see it, and would be reported.
TSAN_BUILD ?= build-tsan
THREAD_LOGS = $(abspath $(TSAN_BUILD))/sanitizer-logs
.PHONY: test-thread
test-thread: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVEX_THREAD_SANITIZE=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	@rm -rf $(THREAD_LOGS) && mkdir -p $(THREAD_LOGS)
	@cd $(TSAN_BUILD) && LP_NUM_THREADS=0 TSAN_OPTIONS=exitcode=86:second_deadlock_stack=1:log_path=$(THREAD_LOGS)/tsan \
	  ctest --output-on-failure -j $(JOBS); status=$$?; \
	  if [ -n "$$(ls -A $(THREAD_LOGS))" ]; then cat $(THREAD_LOGS)/*; echo "thread sanitizer reports above" >&2; status=1; fi; \
	  exit $$status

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
