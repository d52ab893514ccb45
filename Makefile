# The README's commands. Each one installs what is missing, configures and builds in build/.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build run test bench install package clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-default $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# make install PREFIX=DIR (default /usr/local); DESTDIR=DIR stages the installation under DIR.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package $(BUILD)/kinovex_1.60_amd64.deb.
package: build
	@cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
