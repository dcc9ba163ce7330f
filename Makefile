# Entry points: `make run` plays the game, `make test` runs the tests. Both install missing
# packages first and build in build/.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: run test bench sim deps configure package

run: configure
	cmake --build $(BUILD_DIR) --target zerbostan --parallel $(JOBS)
	$(BUILD_DIR)/zerbostan $(ARGS)

test: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) --target zerbostan-bench --parallel $(JOBS)
	$(BUILD_DIR)/zerbostan-bench $(ARGS)

sim: configure
	cmake --build $(BUILD_DIR) --target zerbostan-sim --parallel $(JOBS)
	$(BUILD_DIR)/zerbostan-sim $(ARGS)

# The Debian packages, in $(BUILD_DIR)/: the game with the simulator and the pack tool, and the
# game server with its systemd unit.
package: configure
	cmake --build $(BUILD_DIR) --target package --parallel $(JOBS)

deps:
	scripts/setup-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZERBOSTAN_BENCH=ON $(CMAKE_FLAGS)
