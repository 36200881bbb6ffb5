# Each target sets up what it needs on a fresh machine (scripts/setup): the
# package and its run-time dependencies, and the extras of pyproject.toml that
# the target names in EXTRAS.
VENV   := .venv
PY     := $(VENV)/bin/python
STAMP  := $(VENV)/.built
SOURCES := $(shell find include python cmake -type f) CMakeLists.txt pyproject.toml scripts/setup
SETUP  := flock .build.lock scripts/setup

.PHONY: test cpp-tests demo build bench clean sanitize fuzz format lint docs docs-check

# The C++ tests (mathematical facts, the transform's sweep) build against the
# headers alone, as a C++ user would; then the Python suite. That each header
# compiles on its own is a check of the sources, in `make lint`.
CPP_TESTS := build/cpp-tests
NPROC := $(shell nproc)
CONFIGURE_CPP_TESTS := $(VENV)/bin/cmake -S . -B $(CPP_TESTS) -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	-DCMAKE_BUILD_TYPE=Release -DSERIX_TESTS=ON > /dev/null
# The Python suite on every core (pytest-xdist, from the extra `test`): tests
# are handed out one by one, except that the tests of an xdist_group (those
# that share a module-wide fixture, such as a build or a mypy run) all go to
# one worker, which runs that fixture once.
PARALLEL := -n auto --dist loadgroup

# The package's set-up and build, and the C++ tests (which need neither the
# package nor its Python requirements), run side by side: pip keeps one core
# busy and leaves the other free.
test: EXTRAS := test scale
test:
	$(SETUP) --cxx
	$(MAKE) --no-print-directory -j 2 EXTRAS="$(EXTRAS)" $(STAMP) cpp-tests
	$(SETUP) $(EXTRAS)
	$(PY) -m pytest -q $(PARALLEL) tests

# Ninja takes its own count of jobs, not the sub-make's job slots (whose
# descriptors make keeps from commands it does not know to be recursive).
cpp-tests:
	$(CONFIGURE_CPP_TESTS)
	env -u MAKEFLAGS $(VENV)/bin/cmake --build $(CPP_TESTS)
	$(VENV)/bin/ctest --test-dir $(CPP_TESTS) --output-on-failure --parallel $(NPROC)

demo: EXTRAS := demo
demo: $(STAMP)
	$(SETUP) $(EXTRAS)
	$(PY) examples/tour.py

build: $(STAMP)

# A target's EXTRAS reach this rule too, so that a fresh set-up installs them
# in the same pass.
$(STAMP): $(SOURCES)
	$(SETUP) --build $(EXTRAS)
	touch $@

bench: EXTRAS := bench
bench: $(STAMP)
	$(SETUP) $(EXTRAS)
	$(PY) bench/bench.py

# The documentation site, from docs/ with Sphinx (the extra `docs`), into
# build/docs/html. Strict: warnings are errors and every cross-reference must
# resolve (-n); the gallery's examples, the guide's figures and its doctests
# run and check their results. Built afresh each time (with what sphinx-gallery
# writes into docs/), so that every check meets the module built now.
# The doctests run first, without the gallery (plot_gallery=0), which the
# HTML build then runs.
SPHINX := $(PY) -m sphinx -W --keep-going -n -q
docs_build = rm -rf $(1) docs/auto_gallery docs/gen_modules && $(SPHINX) -b doctest -D plot_gallery=0 -d $(1)/doctrees docs $(1)/doctest \
	&& $(SPHINX) -b html -d $(1)/doctrees docs $(1)/html

docs: EXTRAS := docs
docs: $(STAMP)
	$(SETUP) $(EXTRAS)
	$(call docs_build,build/docs)
	@echo "the site: build/docs/html/index.html"

# The site as a reader sees it: built into a scratch folder and read in
# headless Chromium from Debian (scripts/check_docs.py, whose own test runs
# first), which writes screenshots to build/docs-check/screenshots.
APT := $(if $(filter 0,$(shell id -u)),,sudo) env DEBIAN_FRONTEND=noninteractive apt-get
docs-check: EXTRAS := docs test
docs-check: $(STAMP)
	$(SETUP) $(EXTRAS)
	@command -v chromium >/dev/null || { echo "== installing chromium"; \
	    $(APT) update -qq && $(APT) install -y -qq chromium </dev/null; }
	$(PY) -m pytest -q -p no:cacheprovider tests/test_check_docs.py
	$(call docs_build,build/docs-check/site)
	$(PY) scripts/check_docs.py build/docs-check/site/html build/docs-check/screenshots

# The layout of the sources: ruff for the Python (pyproject.toml), clang-format
# for the C++ (.clang-format), both from the extra `format`, which pins
# clang-format's version: another version lays out some lines differently.
# `make lint` checks what `make format` does, and that every header of the
# C++ library compiles on its own (an object per header, tests/cpp), with the
# compiler, Eigen, cmake and ninja (--cxx). None of it needs the package built.
FORMATTED_CPP = $(shell git ls-files 'include/serix/*' '*.hpp' '*.cpp')

format:
	$(SETUP) format
	$(VENV)/bin/ruff format .
	$(VENV)/bin/clang-format -i $(FORMATTED_CPP)

lint:
	$(SETUP) --cxx format
	$(VENV)/bin/ruff check .
	$(VENV)/bin/ruff format --check .
	$(VENV)/bin/clang-format --dry-run --Werror $(FORMATTED_CPP)
	$(CONFIGURE_CPP_TESTS)
	$(VENV)/bin/cmake --build $(CPP_TESTS) --target serix_self_contained

# The module built with ASan and UBSan (cmake/sanitizers.cmake) in trees of
# their own: build-sanitize with the default compiler for the whole suite,
# build-fuzz with Clang and libFuzzer's coverage counters for the fuzzer. The
# sanitized serix*.so comes first on PYTHONPATH and so shadows the installed
# one; the runtime that CMake found for the tree's compiler must be loaded
# before the interpreter, and PYTHONMALLOC=malloc lets it see every Python
# allocation. allocator_may_return_null makes an impossible malloc return
# NULL (Eigen then throws bad_alloc) as glibc's would, instead of aborting.
# Any sanitizer report fails the run.
SAN_DIR := build-sanitize
FUZZ_DIR := build-fuzz
# With a second argument, the sanitizers write what they report to files
# $(2).<pid> instead of standard error: the workers of a parallel pytest run
# keep no standard error of their own.
sanitized = PYTHONPATH=$(CURDIR)/$(1)/lib PYTHONMALLOC=malloc LD_PRELOAD="$$(cat $(1)/sanitizer-preload)" \
	ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1$(if $(2),:log_path=$(2)) \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1$(if $(2),:log_path=$(2))
SAN_REPORT := 'ERROR: AddressSanitizer|SUMMARY: [A-Za-z]*Sanitizer|: runtime error: '
# Runs $(1) with its output, and the sanitizers' files $(2).reports.*, in
# $(2).log; fails on its status or on a sanitizer report.
checked = rm -f $(2).reports.*; ( $(1); echo $$? > $(2).rc; cat $(2).reports.* 2>/dev/null ) 2>&1 | tee $(2).log; \
	test "$$(cat $(2).rc)" = 0 && ! grep -qE $(SAN_REPORT) $(2).log || { echo "failed: see $(2).log"; exit 1; }
# The bounded campaign of `make sanitize` and the long one of `make fuzz`, in
# seconds. Seeds come from fuzz/corpus; finds go to $(FUZZ_DIR)/fuzz-corpus.
FUZZ_CI_TIME := 120
FUZZ_TIME ?= 600
# libFuzzer's merge re-executes argv[0]: the harness is executable and finds
# the environment's python3 first on PATH.
FUZZ = PATH=$(CURDIR)/$(VENV)/bin:$$PATH $(call sanitized,$(FUZZ_DIR)) fuzz/fuzz_api.py \
	-timeout=20 -rss_limit_mb=4096 -artifact_prefix=$(FUZZ_DIR)/

# The whole suite runs under the sanitizers, on every core; Clang comes with
# the extra `fuzz`.
sanitize: EXTRAS := test scale fuzz
sanitize: $(SAN_DIR)/.built $(FUZZ_DIR)/.built
	$(SETUP) $(EXTRAS)
	$(call sanitized,$(SAN_DIR)) $(PY) -c 'import serix, sys; print("sanitized module:", serix.__file__); \
	    sys.exit(not serix.__file__.startswith("$(CURDIR)/$(SAN_DIR)/lib/") or "asan" not in open("/proc/self/maps").read())'
	@$(call checked,$(call sanitized,$(SAN_DIR),$(CURDIR)/$(SAN_DIR)/pytest.reports) \
	    $(PY) -m pytest -q -p no:cacheprovider $(PARALLEL) tests,$(SAN_DIR)/pytest)
	rm -rf $(FUZZ_DIR)/fuzz-corpus && mkdir -p $(FUZZ_DIR)/fuzz-corpus
	@$(call checked,$(FUZZ) -max_total_time=$(FUZZ_CI_TIME) $(FUZZ_DIR)/fuzz-corpus fuzz/corpus,$(FUZZ_DIR)/fuzz)

# A long campaign; what adds coverage is merged into fuzz/corpus.
fuzz: EXTRAS := fuzz
fuzz: $(FUZZ_DIR)/.built
	$(SETUP) $(EXTRAS)
	mkdir -p $(FUZZ_DIR)/fuzz-corpus
	@$(call checked,$(FUZZ) -max_total_time=$(FUZZ_TIME) $(FUZZ_DIR)/fuzz-corpus fuzz/corpus,$(FUZZ_DIR)/fuzz)
	@$(call checked,$(FUZZ) -merge=1 fuzz/corpus $(FUZZ_DIR)/fuzz-corpus,$(FUZZ_DIR)/merge)

# $(1): the tree, $(2): further CMake arguments. The target's extras come
# first: the fuzzing tree needs Clang.
sanitized_build = $(SETUP) $(EXTRAS) && $(VENV)/bin/cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja -DSERIX_PYTHON=ON -DSERIX_SANITIZE=ON $(2) \
	    -DPython_EXECUTABLE=$(CURDIR)/$(PY) -Dnanobind_DIR="$$($(PY) -m nanobind --cmake_dir)" \
	    -DCMAKE_LIBRARY_OUTPUT_DIRECTORY=$(CURDIR)/$(1)/lib \
	&& flock .build.lock $(VENV)/bin/cmake --build $(1) && touch $(1)/.built

$(SAN_DIR)/.built: $(SOURCES) $(STAMP) Makefile
	$(call sanitized_build,$(SAN_DIR))

$(FUZZ_DIR)/.built: $(SOURCES) $(STAMP) Makefile
	$(call sanitized_build,$(FUZZ_DIR),-DCMAKE_CXX_COMPILER=clang++ -DSERIX_FUZZ=ON)

clean:
	rm -rf build .venv .build.lock $(SAN_DIR) $(FUZZ_DIR)
