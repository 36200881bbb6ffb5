# `make test` and `make demo` do all set-up on a fresh machine.
VENV   := .venv
PY     := $(VENV)/bin/python
STAMP  := $(VENV)/.built
SOURCES := $(shell find include python -type f) CMakeLists.txt pyproject.toml scripts/setup

.PHONY: test demo build bench clean

test: $(STAMP)
	$(PY) -m pytest -q tests

demo: $(STAMP)
	$(PY) examples/tour.py

build: $(STAMP)

$(STAMP): $(SOURCES)
	flock .build.lock scripts/setup
	touch $@

bench: $(STAMP)
	$(PY) bench/bench.py

clean:
	rm -rf build .venv .build.lock
