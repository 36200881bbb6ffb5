"""Intervals shared by the tests: the reference interval, a unit one, a
shifted one and a backward one (start > end)."""

import pytest

INTERVALS = [
    pytest.param(-1.0, 1.0, id="reference"),
    pytest.param(0.0, 1.0, id="unit"),
    pytest.param(2.0, 7.5, id="shifted"),
    pytest.param(3.0, -1.0, id="backward"),
]
