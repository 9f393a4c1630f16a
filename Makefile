# Two commands do everything on a fresh machine: `make run` and `make test`.
.PHONY: all setup run test bench release dev package package-check clean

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

# The Debian package of the release build (build/release/quorvane_<version>_<arch>.deb), and the same checks the
# test build's package gets in `make test`, on it.
package: release
	cd build/release && cpack --config CPackConfig.cmake

package-check: package
	tests/host/package_check.sh --deb "$$(ls -t build/release/quorvane_*.deb | head -1)"

clean:
	rm -rf build
