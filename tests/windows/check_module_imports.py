#!/usr/bin/env python3
"""Checks that a built Windows module loads on every Windows its hosts ran on, the
oldest being Windows XP SP2 (32-bit) and XP x64 (64-bit), and that it stays lean.
Windows refuses to load a module that imports a function its DLLs lack, so:

- imports come from KERNEL32.dll and msvcrt.dll only (in any case): any other DLL,
  a MinGW runtime DLL above all, may be missing;
- by name only: a DLL's ordinals differ between its versions;
- none of them is a function those two DLLs gained after XP SP2 (the lists below;
  for 64-bit modules too, though XP x64 already had a few of them);
- nothing is delay-loaded, and the header asks for no later Windows than XP;
- the file is under SIZE_LIMIT: the modules are far below it, and a runtime that
  comes back in (a threading library, a printf, a demangler) goes past it.

    check_module_imports.py MODULE

Prints the module's size and imports, and what is wrong, if anything; exits 1 then.
"""
import os
import sys

import pefile

ALLOWED_DLLS = {"kernel32.dll", "msvcrt.dll"}

SIZE_LIMIT = 150 * 1024

# Windows XP is NT 5.1; XP x64 is 5.2.
NEWEST_HEADER_VERSION = {
    pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]: (5, 1),
    pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]: (5, 2),
}

KERNEL32_AFTER_XP_SP2 = {
    "GetTickCount64",
    # Slim reader/writer locks, condition variables, one-time initialisation.
    "InitializeSRWLock", "AcquireSRWLockExclusive", "AcquireSRWLockShared",
    "ReleaseSRWLockExclusive", "ReleaseSRWLockShared",
    "TryAcquireSRWLockExclusive", "TryAcquireSRWLockShared",
    "InitializeConditionVariable", "SleepConditionVariableCS", "SleepConditionVariableSRW",
    "WakeConditionVariable", "WakeAllConditionVariable",
    "InitOnceInitialize", "InitOnceExecuteOnce", "InitOnceBeginInitialize", "InitOnceComplete",
    "InitializeCriticalSectionEx", "CreateEventExA", "CreateEventExW", "CreateMutexExA",
    "CreateMutexExW", "CreateSemaphoreExA", "CreateSemaphoreExW",
    "CreateWaitableTimerExA", "CreateWaitableTimerExW",
    "InterlockedCompareExchange64",
    # Fiber-local storage.
    "FlsAlloc", "FlsFree", "FlsGetValue", "FlsSetValue",
    # The thread pool.
    "CreateThreadpool", "CloseThreadpool", "SetThreadpoolThreadMaximum",
    "SetThreadpoolThreadMinimum", "TrySubmitThreadpoolCallback",
    "CreateThreadpoolWork", "SubmitThreadpoolWork", "WaitForThreadpoolWorkCallbacks",
    "CloseThreadpoolWork", "CreateThreadpoolTimer", "SetThreadpoolTimer",
    "WaitForThreadpoolTimerCallbacks", "CloseThreadpoolTimer", "CreateThreadpoolWait",
    "SetThreadpoolWait", "WaitForThreadpoolWaitCallbacks", "CloseThreadpoolWait",
    "CreateThreadpoolIo", "StartThreadpoolIo", "CloseThreadpoolIo",
    # Files and I/O.
    "GetFileInformationByHandleEx", "SetFileInformationByHandle", "OpenFileById",
    "CreateSymbolicLinkA", "CreateSymbolicLinkW",
    "GetFinalPathNameByHandleA", "GetFinalPathNameByHandleW", "CreateFile2",
    "CancelIoEx", "CancelSynchronousIo", "GetQueuedCompletionStatusEx",
    "SetFileCompletionNotificationModes",
    # Locales by name, and user interface languages.
    "GetLocaleInfoEx", "GetUserDefaultLocaleName", "GetSystemDefaultLocaleName",
    "LCIDToLocaleName", "LocaleNameToLCID", "IsValidLocaleName", "ResolveLocaleName",
    "EnumSystemLocalesEx", "CompareStringEx", "CompareStringOrdinal", "LCMapStringEx",
    "FindNLSStringEx", "GetCalendarInfoEx", "GetNLSVersionEx",
    "GetNumberFormatEx", "GetCurrencyFormatEx", "GetDateFormatEx", "GetTimeFormatEx",
    "GetThreadPreferredUILanguages", "SetThreadPreferredUILanguages",
    "GetUserPreferredUILanguages", "GetSystemPreferredUILanguages",
    "GetProcessPreferredUILanguages", "SetProcessPreferredUILanguages",
    "GetFileMUIPath", "GetUILanguageInfo",
    # Processes, threads and processors.
    "QueryFullProcessImageNameA", "QueryFullProcessImageNameW",
    "GetThreadId", "GetProcessIdOfThread", "GetCurrentProcessorNumber",
    "QueryThreadCycleTime", "QueryProcessCycleTime", "QueryIdleProcessorCycleTime",
    "InitializeProcThreadAttributeList", "UpdateProcThreadAttribute",
    "DeleteProcThreadAttributeList", "SetThreadStackGuarantee", "GetCurrentThreadStackLimits",
    "GetErrorMode", "GetThreadErrorMode", "SetThreadErrorMode", "RaiseFailFastException",
    "GetLogicalProcessorInformation", "GetLogicalProcessorInformationEx",
    "GetActiveProcessorCount", "GetActiveProcessorGroupCount", "GetMaximumProcessorCount",
    "SetProcessDEPPolicy", "GetProcessDEPPolicy", "GetSystemDEPPolicy",
    "SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory",
    "RegisterApplicationRestart", "UnregisterApplicationRestart",
    "RegisterApplicationRecoveryCallback", "UnregisterApplicationRecoveryCallback",
    "ApplicationRecoveryInProgress", "ApplicationRecoveryFinished",
    # Time and the system.
    "GetSystemTimePreciseAsFileTime", "GetDynamicTimeZoneInformation",
    "SetDynamicTimeZoneInformation", "GetProductInfo",
}
# The process status functions that kernel32 took over from psapi (Windows 7).
KERNEL32_AFTER_XP_SP2_PREFIX = "K32"

MSVCRT_AFTER_XP_SP2 = {
    "_fseeki64", "_ftelli64",
    "_create_locale", "_free_locale", "_get_current_locale", "_configthreadlocale",
    "_set_invalid_parameter_handler", "_get_invalid_parameter_handler",
}
# The bounds-checked functions (memcpy_s, sprintf_s, ...) came with Vista's msvcrt.
MSVCRT_AFTER_XP_SP2_SUFFIX = "_s"


def came_after_xp_sp2(dll, function):
    if dll == "kernel32.dll":
        return function in KERNEL32_AFTER_XP_SP2 or function.startswith(KERNEL32_AFTER_XP_SP2_PREFIX)
    if dll == "msvcrt.dll":
        return function in MSVCRT_AFTER_XP_SP2 or function.endswith(MSVCRT_AFTER_XP_SP2_SUFFIX)
    return False


def import_problems(imports):
    """What keeps a module with these imports from loading on XP SP2, one line each.
    imports: [(DLL name, [function name or None for an ordinal])], as pefile gives
    them (bytes)."""
    problems = []
    for dll_raw, functions in imports:
        dll = dll_raw.decode("ascii", "replace")
        key = dll.lower()
        if key not in ALLOWED_DLLS:
            problems.append(f"imports from {dll}, which is not KERNEL32.dll or msvcrt.dll")
            continue
        for raw in functions:
            if raw is None:
                problems.append(f"imports from {dll} by ordinal")
                continue
            function = raw.decode("ascii", "replace")
            if came_after_xp_sp2(key, function):
                problems.append(f"imports {function} from {dll}, which Windows XP SP2 lacks")
    return problems


def main(path):
    pe = pefile.PE(path)
    size = os.path.getsize(path)
    imports = [(entry.dll, [imp.name for imp in entry.imports])
               for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    delayed = [entry.dll.decode("ascii", "replace")
               for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]

    problems = import_problems(imports)
    if not any(dll.lower() == b"kernel32.dll" for dll, _ in imports):
        problems.append("imports nothing from KERNEL32.dll: the import table was not read")
    problems += [f"delay-loads {dll}" for dll in delayed]
    header = pe.OPTIONAL_HEADER
    newest = NEWEST_HEADER_VERSION.get(pe.FILE_HEADER.Machine)
    if newest is None:
        problems.append(f"is for machine {pe.FILE_HEADER.Machine:#x}, not 32- or 64-bit x86")
    else:
        for what, version in (
                ("operating system", (header.MajorOperatingSystemVersion,
                                      header.MinorOperatingSystemVersion)),
                ("subsystem", (header.MajorSubsystemVersion, header.MinorSubsystemVersion))):
            if version > newest:
                problems.append(f"asks for {what} version {version[0]}.{version[1]}, "
                                f"newer than Windows XP's {newest[0]}.{newest[1]}")
    if size >= SIZE_LIMIT:
        problems.append(f"is {size:,} bytes, not under {SIZE_LIMIT // 1024} KiB: "
                        "something brought a runtime library back in")

    bits = 64 if pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"] else 32
    counts = ", ".join(f"{len(functions)} from {dll.decode('ascii', 'replace')}"
                       for dll, functions in imports)
    print(f"{path} ({bits}-bit): {size:,} bytes ({size / 1024:.1f} KiB); imports {counts}")
    if not problems:
        return 0
    for problem in problems:
        print(f"FAIL: the module {problem}")
    for dll, functions in imports:
        names = sorted(f.decode("ascii", "replace") if f is not None else "(by ordinal)"
                       for f in functions)
        print(f"  {dll.decode('ascii', 'replace')}: {' '.join(names)}")
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_module_imports.py MODULE")
    sys.exit(main(sys.argv[1]))
