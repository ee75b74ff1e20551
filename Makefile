# The two entry points of a new machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: deps configure build run test test-unit test-asan bench bench-day assets tracks lines server screens clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Extra options for the game, e.g. make run RUN_ARGS="--race 3"
RUN_ARGS ?=

run: build
	$(BUILD)/drovik-racing $(RUN_ARGS)

test-unit: build
	cd $(BUILD) && SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDROVIK_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null ctest --output-on-failure -j $(JOBS) -L unit

test: test-unit test-asan

# Screenshots of the crowded screens for review, into $(BUILD)/screens/: the menu, both race
# results with both bonuses, the championship hub and the garage, both race lists with a long
# name. The tests that take them also check their layout. The game itself adds the menu as it
# starts, under the advert strip.
screens: build
	cd $(BUILD) && SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null ctest --output-on-failure \
		-R 'ScreenLayout|ALongUploaderNameIsShortenedToItsBox'
	rm -rf $(BUILD)/screens-data
	SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null $(BUILD)/drovik-racing --headless --frames 150 \
		--data-dir $(BUILD)/screens-data --screenshot $(BUILD)/screens/menu-with-advert.png \
		> /dev/null

assets: configure
	@cmake --build $(BUILD) --target assets

# Rewrites tracks/data/ from tracks/designs/ (the data are committed).
tracks: configure
	@cmake --build $(BUILD) --target track_data

# Rewrites the racing lines tracks/data/track<T>paths*.txt with the autopilot, driving the race
# itself (the lines are committed), and draws them over the tracks in build/lines-contact-sheet.png.
lines: configure
	@cmake --build $(BUILD) --target drovik_lines assets
	$(BUILD)/tools/lines/drovik_lines --designs tracks/designs --data tracks/data \
		--resources $(BUILD)/resources --sheet $(BUILD)/lines-contact-sheet.png --jobs $(JOBS)

# The race frame's cases each run in a process of their own, so each resident-memory figure is
# that case's alone.
bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; \
	  if [ "$$(basename $$b)" = race_frame_bench ]; then \
	    for c in $$($$b --benchmark_list_tests); do $$b --benchmark_filter="^$$c\$$"; done; \
	  else $$b; fi; done

# A whole race day per case, headless and in a window (an Xvfb of its own): CPU time of the race's
# frames and the peak resident memory, the least of RUNS runs.
RUNS ?= 3

bench-day: build
	@bench/race_day.sh $(BUILD) $(RUNS)

# The reference game server on 127.0.0.1:$(PORT) for playing online locally, with the HD pack's
# tiles; it keeps its data in $(SERVER_DATA) and prints the settings.ini lines for the game.
PORT ?= 8080
SERVER_DATA ?= $(BUILD)/server-data

server: configure
	@cmake --build $(BUILD) -j $(JOBS) --target drovik-server tracks_assets
	$(BUILD)/server/drovik-server --host 127.0.0.1 --port $(PORT) --db $(SERVER_DATA) \
		--hd $(BUILD)/resources/hd

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
