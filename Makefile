# Two commands do everything on a fresh machine: `make run` and `make test`.
.PHONY: all setup run test bench release dev clean

all: run

setup:
	@scripts/setup.sh

dev: setup
	cmake --preset dev
	cmake --build --preset dev

release: setup
	cmake --preset release
	cmake --build --preset release

test: setup
	@scripts/test.sh

run: release
	scripts/run.sh

bench: release
	scripts/bench.sh

clean:
	rm -rf build
