#pragma once

// What --list shows, for a person and for `cut`: one line for each variable of a file,
// its fields parted by one tab,
//   PATH  NAME  TYPE  ARCHIVED  VERSION  LENGTH  VERDICT  COMMENT
// with "-" for a field the check did not reach (a file that is no program has one line
// of dashes but for its length and verdict), and after the last file one line for each
// name that two or more files hold. Tabs, line breaks and other control bytes of a path
// or a verdict are written as \xHH, so that a field stays one field.

#include <string>

#include "quarvane/front_end.h"
#include "quarvane/name_table.h"

namespace quarvane::list {

class Printer {
  public:
    // Takes the words of the language in use once, for every file of the run.
    Printer();

    // The lines of a file whose check is done, each ended by a line feed.
    std::string FileLines(const FileReport& file) const;
    // The verdict of the check: "sound", or what is wrong.
    std::string Verdict(const FileReport& file) const;

  private:
    std::string program_, protected_, unknown_, archived_, notArchived_, sound_, notAProgram_,
        damaged_, badBoth_, badHeader_, badChecksum_;
};

// "HT2 is in 3 files: A, B, C; on a calculator the last sent replaces the others".
std::string ClashLine(const NameTable& table, const NameTable::Clash& clash);

}  // namespace quarvane::list
