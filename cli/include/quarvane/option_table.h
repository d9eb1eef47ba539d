#pragma once

// The console program's options, described once: the parser's long and short options,
// --help, the shell completions, the manual's OPTIONS section and the option list of
// the Windows README are all made from this table.

#include <array>
#include <string_view>

#include "quarvane/catalog.h"

namespace quarvane {

// What the parser gives for an option: its letter, or a code above every letter.
enum OptionCode : int {
    kOptionVerbose = 'v',
    kOptionConfirm = 'c',
    kOptionCheck = 'n',
    kOptionRecursive = 'r',
    kOptionHelp = 'h',
    kOptionList = 'l',
    kOptionJson = 256,
    kOptionFiles0From,
    kOptionVersion,
};

struct OptionSpec {
    std::string_view name;      // the long name, without its "--"
    char letter;                // the short name, or 0
    OptionCode code;            // another name of an option that came before shares it
    std::string_view argument;  // what its value is called, or empty for a flag
    std::string_view help;      // one whole sentence, for the catalog (an alias has none)
    std::string_view manual;    // the manual's paragraphs, in troff (an alias has none)
};

inline constexpr std::array<OptionSpec, 10> kOptionTable = {{
    {"verbose", 'v', kOptionVerbose, "",
     TrLater("Log every step of every file: its length and its stored, computed and new "
             "checksums."),
     R"(Log every step of every file: its length and its stored, computed and new
checksums.)"},
    {"confirm", 'c', kOptionConfirm, "", TrLater("Ask before writing each repaired file."),
     R"(Ask on standard error before each repaired file is written, and read the
answer
.RB ( y ,
.B n
or
.BR c )
from standard input.
.B n
leaves that file as it is;
.B c
(and the end of the input) cancels the run: nothing more is asked or written,
the files left are not checked, and the log ends with
.RB \(lq "Stopped: N files were not checked." \(rq)"},
    {"check", 'n', kOptionCheck, "", TrLater("Examine and log, but write nothing."),
     R"(Examine and log, but write nothing.)"},
    {"dry-run", 0, kOptionCheck, "", "", ""},
    {"recursive", 'r', kOptionRecursive, "", TrLater("Also check every folder below a folder."),
     R"(Also check every folder below a folder, each as a run of its own, a parent
before its children and in sorted order.
Hidden folders and links to folders are left out; a folder below the top that
holds no program file prints nothing.
A folder below the top that cannot be listed is reported as the top one is, and
the exit status is 2; the walk goes on.
A tree may be deeper than the longest path the system takes in one call.)"},
    {"list", 'l', kOptionList, "",
     TrLater("List what each program file holds: its name on the calculator, type, "
             "archived flag, version, length, the check's verdict and its comment; write "
             "nothing."),
     R"(List what each program file holds, one line for each of its variables, with
one tab between the fields: the file, the program's name as the calculator shows
it (\[*h] for the byte 0x5B, any other byte that is not a capital letter or a
digit as
.BI \ex HH\fR),
its type
.RB ( program " or " "protected program" ),
whether it is archived and the version of its variable
.RB ( unknown
in a file with the short, 11-byte variable header), the file's length, the
verdict of the check
.RB ( sound ,
or what is wrong) and the file's comment (every byte of it that is not
printable ASCII as
.BI \ex HH\fR).
A field the check did not reach is
.BR \- .
After the last file one line names each program name that two or more files of
the invocation hold, as in
.RB \(lq "HT2 is in 3 files: A, B, C; on a calculator the last sent replaces the others" \(rq:
programs and protected programs share their names on a calculator.
Nothing is written, as with
.BR \-\-check ,
and the exit status is that of
.BR \-\-check .
Cannot be combined with
.BR \-\-json ,
whose file objects carry the same fields.)"},
    {"json", 0, kOptionJson, "",
     TrLater("Write the findings as JSON Lines, one object for each event."),
     R"(Write the findings to standard output as JSON Lines instead of the log: one
object a line, in the order of the run, each with a
.B type
field.
The exit status stays as it is without
.BR \-\-json ,
and so do the failures on standard error; a file too short or too large to check
is told by its object alone.
See
.BR "JSON OUTPUT" .)"},
    {"files0-from", 0, kOptionFiles0From, TrLater("FILE"),
     TrLater("Check the files named in FILE, each name ended by a NUL byte, as one run; "
             "with - as FILE, read the names from standard input."),
     R"(Check the files named in
.IR FILE ,
each name ended by a NUL byte (as
.B find \-print0
writes them), as one run: one
.RB \(lq "Processing files: \fIFILE\fP" \(rq
and one
.RB \(lq Finished. \(rq
(with
.BR \-\-json ,
one
.B begin
whose pattern is
.I FILE
and one
.BR end ).
With
.B \-
as
.IR FILE ,
the names are read from standard input (then
.B \-\-confirm
cannot read its answers there, and is refused).
.I FILE
may be a pipe.
Each name is checked as it arrives, so that
.B find \-print0 |
starts with the first name found, and the log so far is written before the
program waits for more names.
No
.I PATH
may be given beside it, nor
.B \-\-recursive
(the names are files; a list names no folder to walk).
An empty name, a name of a folder, a missing file or a name too long for the
system is an error for that name (exit status 2), and the run goes on with the
next; a name of PATH_MAX bytes or more is refused as
.RB \(lq "File name too long" \(rq
with its beginning shown, without being read whole.)"},
    {"help", 'h', kOptionHelp, "", TrLater("Show this help and exit."),
     R"(Show a summary of the options and exit.)"},
    {"version", 0, kOptionVersion, "", TrLater("Show the version and exit."),
     R"(Show the version, the copyright and the licence, and exit.)"},
}};

// Every option has its sentence for --help and its paragraphs for the manual; an alias
// has neither, and is shown beside the option whose code it shares.
constexpr bool EveryOptionDescribed() {
    for (const OptionSpec& o : kOptionTable) {
        if (o.help.empty() != o.manual.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(EveryOptionDescribed(), "each option needs both its help and its manual text");

}  // namespace quarvane
