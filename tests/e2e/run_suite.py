# SPDX-License-Identifier: MIT
"""Runs one end-to-end suite as `python3 -m unittest -v MODULE` does, and
fails it when no test in it ran to its end unskipped: a suite that checked
nothing has not passed. A test of which only some cases (subtests) were
skipped has run. Usage: run_suite.py MODULE"""

import sys
import unittest


def main():
    module = sys.argv[1]
    suite = unittest.defaultTestLoader.loadTestsFromName(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    # A skipped subtest is recorded as its own object, which names its test; a
    # skip in setUpModule or setUpClass as a stand-in that is no test at all,
    # and its tests are not run.
    skipped = {test.id() for test, _ in result.skipped
               if isinstance(test, unittest.TestCase) and not hasattr(test, "test_case")}
    if not result.wasSuccessful():
        return 1
    if result.testsRun == len(skipped):
        print("FAILED: every test of %s was skipped, so nothing was checked" % module)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
