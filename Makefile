# `make test` and `make demo` do all set-up on a fresh machine.
VENV   := .venv
PY     := $(VENV)/bin/python
STAMP  := $(VENV)/.built
SOURCES := $(shell find include python cmake -type f) CMakeLists.txt pyproject.toml scripts/setup

.PHONY: test demo build bench clean sanitize

# The C++ tests (each header on its own, mathematical facts) build against the
# headers alone, as a C++ user would; then the Python suite.
CPP_TESTS := build/cpp-tests

test: $(STAMP)
	$(VENV)/bin/cmake -S . -B $(CPP_TESTS) -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	    -DCMAKE_BUILD_TYPE=Release -DSERIX_TESTS=ON > /dev/null
	$(VENV)/bin/cmake --build $(CPP_TESTS)
	$(VENV)/bin/ctest --test-dir $(CPP_TESTS) --output-on-failure
	$(PY) -m pytest -q tests

demo: $(STAMP)
	$(PY) examples/tour.py

build: $(STAMP)

$(STAMP): $(SOURCES)
	flock .build.lock scripts/setup
	touch $@

bench: $(STAMP)
	$(PY) bench/bench.py

# The module built with ASan and UBSan in a tree of its own, then the whole
# suite and a bounded fuzz run against it. The sanitized serix*.so comes first
# on PYTHONPATH and so shadows the installed one; the ASan runtime must be
# loaded before the interpreter, and PYTHONMALLOC=malloc lets it see every
# Python allocation. allocator_may_return_null makes an impossible malloc
# return NULL (Eigen then throws bad_alloc) as glibc's would, instead of
# aborting. Any sanitizer report fails the run.
SAN_DIR := build-sanitize
SAN_LIB := $(CURDIR)/$(SAN_DIR)/lib
SAN_STAMP := $(SAN_DIR)/.built
SAN_ENV := PYTHONPATH=$(SAN_LIB) PYTHONMALLOC=malloc \
	LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libstdc++.so)" \
	ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
SAN_REPORT := 'ERROR: AddressSanitizer|SUMMARY: [A-Za-z]*Sanitizer|: runtime error: '
# For every target, so that nanobind's own sources are checked as well.
# nanobind copies an empty array with memcpy(dst, NULL, 0), which the
# nonnull-attribute check would report although nothing is read.
SAN_FLAGS := -fsanitize=address,undefined -fno-sanitize=nonnull-attribute \
	-fno-omit-frame-pointer -fno-sanitize-recover=undefined
FUZZ = fuzz/fuzz_api.py -timeout=20 -rss_limit_mb=4096 -artifact_prefix=$(SAN_DIR)/ \
	-max_total_time=$(1) $(SAN_DIR)/fuzz-corpus fuzz/corpus

sanitize: $(SAN_STAMP)
	$(SAN_ENV) $(PY) -c 'import serix, sys; print("sanitized module:", serix.__file__); \
	    sys.exit(not serix.__file__.startswith("$(SAN_LIB)/") or "libasan" not in open("/proc/self/maps").read())'
	( $(SAN_ENV) $(PY) -m pytest -q -s -p no:cacheprovider tests; echo $$? > $(SAN_DIR)/pytest.rc ) 2>&1 \
	    | tee $(SAN_DIR)/pytest.log
	@test "$$(cat $(SAN_DIR)/pytest.rc)" = 0
	@! grep -qE $(SAN_REPORT) $(SAN_DIR)/pytest.log || { echo "sanitizer report in $(SAN_DIR)/pytest.log"; exit 1; }
	@# Fuzzing: GCC's ASan runtime takes over the coverage hooks atheris needs,
	@# so the corpus grows guided by coverage against the plain module first,
	@# then is replayed and mutated further under the sanitizers.
	rm -rf $(SAN_DIR)/fuzz-corpus && mkdir -p $(SAN_DIR)/fuzz-corpus
	$(PY) $(call FUZZ,30)
	( $(SAN_ENV) $(PY) $(call FUZZ,30); echo $$? > $(SAN_DIR)/fuzz.rc ) 2>&1 | tee $(SAN_DIR)/fuzz.log
	@test "$$(cat $(SAN_DIR)/fuzz.rc)" = 0
	@! grep -qE $(SAN_REPORT) $(SAN_DIR)/fuzz.log || { echo "sanitizer report in $(SAN_DIR)/fuzz.log"; exit 1; }

$(SAN_STAMP): $(SOURCES) $(STAMP) Makefile
	$(PY) -m pip install -q atheris
	$(VENV)/bin/cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja -DCMAKE_CXX_FLAGS="$(SAN_FLAGS)" \
	    -DSERIX_PYTHON=ON -DSERIX_SANITIZE=ON -DPython_EXECUTABLE=$(CURDIR)/$(PY) \
	    -Dnanobind_DIR="$$($(PY) -m nanobind --cmake_dir)" \
	    -DCMAKE_LIBRARY_OUTPUT_DIRECTORY=$(SAN_LIB)
	flock .build.lock $(VENV)/bin/cmake --build $(SAN_DIR)
	touch $@

clean:
	rm -rf build .venv .build.lock $(SAN_DIR)
