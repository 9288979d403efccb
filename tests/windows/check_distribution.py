#!/usr/bin/env python3
"""Checks the download a user gets, as ./run windows writes it.

    check_distribution.py ARCHIVE

Each module sits in the folder of the hosts that load it and is built for their
architecture, the sums file agrees with the modules, and the install text is there
with Windows line ends and names both folders.
"""
import hashlib
import io
import sys
import unittest
import zipfile

import pefile

ARCHIVE = ""
FOLDERS = {  # folder -> the machine type the hosts that load it run
    "64-bit hosts (After Effects CS5 and later)": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
    "32-bit hosts (After Effects CS4 and earlier)": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
}


class Distribution(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(ARCHIVE)
        names = cls.zip.namelist()
        cls.root = names[0].split("/")[0]

    def read(self, path):
        return self.zip.read(f"{self.root}/{path}")

    def test_each_module_is_in_the_folder_of_the_hosts_that_load_it(self):
        files = sorted(n for n in self.zip.namelist() if not n.endswith("/"))
        expected = sorted([f"{self.root}/INSTALL.txt", f"{self.root}/SHA256SUMS.txt"] +
                          [f"{self.root}/{folder}/Thimbleroute.aex" for folder in FOLDERS])
        self.assertEqual(files, expected)
        for folder, machine in FOLDERS.items():
            pe = pefile.PE(data=self.read(f"{folder}/Thimbleroute.aex"), fast_load=True)
            self.assertEqual(pe.FILE_HEADER.Machine, machine, folder)

    def test_the_sums_are_the_modules_sums(self):
        lines = self.read("SHA256SUMS.txt").decode().splitlines()
        self.assertEqual(len(lines), len(FOLDERS))
        for line in lines:
            digest, path = line.split(" *", 1)
            self.assertEqual(hashlib.sha256(self.read(path)).hexdigest(), digest, path)

    def test_the_install_text_names_both_folders_with_windows_line_ends(self):
        text = self.read("INSTALL.txt").decode()
        self.assertNotIn("\n", text.replace("\r\n", ""))
        for folder in FOLDERS:
            self.assertIn(folder, text)
        self.assertIn("Plug-ins", text)


if __name__ == "__main__":
    ARCHIVE = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
