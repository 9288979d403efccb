#!/usr/bin/env python3
"""The import rule of check_module_imports.py on import tables made up here, in the
shape pefile gives them: a check that only ever sees good modules must still be
shown to fail on bad ones."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_module_imports import import_problems  # noqa: E402

# (case, imports, the name each problem must mention, in order)
CASES = [
    ("what the modules import",
     [(b"KERNEL32.dll", [b"TlsAlloc", b"EnterCriticalSection", b"GetTickCount", b"Sleep"]),
      (b"msvcrt.dll", [b"malloc", b"fputs", b"_lock", b"vfprintf"])], []),
    ("DLL names in any case",
     [(b"kernel32.DLL", [b"Sleep"]), (b"MSVCRT.DLL", [b"free"])], []),
    ("a MinGW runtime DLL",
     [(b"KERNEL32.dll", [b"Sleep"]), (b"libwinpthread-1.dll", [b"pthread_mutex_lock"])],
     ["libwinpthread-1.dll"]),
    ("Windows DLLs besides the two",
     [(b"USER32.dll", [b"MessageBoxA"]), (b"api-ms-win-crt-runtime-l1-1-0.dll", [b"_initterm"]),
      (b"msvcr100.dll", [b"malloc"])],
     ["USER32.dll", "api-ms-win-crt-runtime-l1-1-0.dll", "msvcr100.dll"]),
    ("kernel32 functions from after XP SP2",
     [(b"KERNEL32.dll", [b"GetTickCount64", b"AcquireSRWLockExclusive", b"InitOnceExecuteOnce",
                         b"SleepConditionVariableCS", b"FlsAlloc", b"K32GetModuleInformation"])],
     ["GetTickCount64", "AcquireSRWLockExclusive", "InitOnceExecuteOnce",
      "SleepConditionVariableCS", "FlsAlloc", "K32GetModuleInformation"]),
    ("msvcrt functions from after XP SP2",
     [(b"msvcrt.dll", [b"memcpy_s", b"_fseeki64", b"_create_locale", b"strlen"])],
     ["memcpy_s", "_fseeki64", "_create_locale"]),
    ("imports by ordinal",
     [(b"KERNEL32.dll", [b"Sleep", None])], ["ordinal"]),
]


class ImportRuleTest(unittest.TestCase):
    def test_cases(self):
        for case, imports, mentioned in CASES:
            with self.subTest(case):
                problems = import_problems(imports)
                self.assertEqual(len(problems), len(mentioned), problems)
                for problem, name in zip(problems, mentioned):
                    self.assertIn(name, problem)


if __name__ == "__main__":
    unittest.main(verbosity=2)
