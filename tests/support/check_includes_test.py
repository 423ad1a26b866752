#!/usr/bin/env python3
"""The include check on small trees: a file of a folder that includes the
folder's top header only for an error type is a fault; one that includes the
error's own header, or uses the top header's own class too, is not."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

ERROR_HEADER = """#pragma once
class UploadError : public UserError {
public:
    using UserError::UserError;
};
"""
TOP_HEADER = """#pragma once
#include "upload/UploadError.h"
// Builds and posts; throws UploadError.
class clsFileUpload {
public:
    void vbsUpload();
};
QString BoundaryFor(int when);
"""
CASES = [
    # (name, the spec file's text, faults expected)
    ("top header only for the error",
     '#include "upload/clsFileUpload.h"\nvoid f() { throw UploadError("x"); }\n', 1),
    ("the error's own header",
     '#include "upload/UploadError.h"\nvoid f() { throw UploadError("x"); }\n', 0),
    ("top header for its class as well",
     '#include "upload/clsFileUpload.h"\n'
     'void f(clsFileUpload& u) { try { u.vbsUpload(); } catch (const UploadError&) {} }\n', 0),
    ("top header for its free function as well",
     '#include "upload/clsFileUpload.h"\n'
     'void f() { if (BoundaryFor(1).isEmpty()) throw UploadError("x"); }\n', 0),
    ("the error named in a comment only",
     '#include "upload/clsFileUpload.h"\n// UploadError\nvoid f() {}\n', 0),
]


def faults_for(spec):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "upload"))
        for name, text in (("UploadError.h", ERROR_HEADER), ("clsFileUpload.h", TOP_HEADER),
                           ("FieldSpec.cpp", spec)):
            with open(os.path.join(root, "upload", name), "w", encoding="utf-8") as f:
                f.write(text)
        run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        lines = [l for l in run.stdout.splitlines() if " only for " in l]
        return run.returncode, lines


def main():
    failed = 0
    for name, spec, expected in CASES:
        code, lines = faults_for(spec)
        if len(lines) != expected or (code != 0) != (expected > 0):
            print("FAIL %s: exit %d, %s" % (name, code, lines))
            failed += 1
        else:
            print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
