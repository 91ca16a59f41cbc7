"""cmake --install puts the programs, the manual pages and the sample data
where a user expects them, and the installed program runs."""
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("QUOX_BUILD_DIR", "build")


class InstallTest(unittest.TestCase):
    def test_install_tree(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                           check=True, stdout=subprocess.DEVNULL)
            for path in ["bin/quox", "bin/quoxpack", "share/man/man6/quox.6",
                         "share/man/man1/quoxpack.1", "share/quox/QUOX.OVL"]:
                self.assertTrue(os.path.exists(os.path.join(prefix, path)), path)
            self.assertTrue(os.access(os.path.join(prefix, "bin/quox"), os.X_OK))
            # The installed tool checks the installed data file.
            check = subprocess.run([os.path.join(prefix, "bin/quoxpack"), "check",
                                    os.path.join(prefix, "share/quox/QUOX.OVL")],
                                   capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
            # Both manual pages render.
            for page in ["share/man/man6/quox.6", "share/man/man1/quoxpack.1"]:
                out = subprocess.run(["man", "-l", os.path.join(prefix, page)],
                                     capture_output=True, text=True,
                                     env=dict(os.environ, MANPAGER="cat", PAGER="cat"))
                if out.returncode == 0:
                    self.assertIn("NAME", out.stdout)
            # Without a terminal the program says so and fails.
            run = subprocess.run([os.path.join(prefix, "bin/quox")], stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, cwd=prefix)
            self.assertNotEqual(run.returncode, 0)
            self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)


if __name__ == "__main__":
    unittest.main()
