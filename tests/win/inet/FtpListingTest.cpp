/*
 * Checks how FtpListing turns the lines of an FTP directory listing into items. ParseMlsd takes
 * lines made of facts such as type= and size=, ParseList takes the Unix and DOS forms, and both
 * return a Line kind and fill the FtpItem they are given when that kind is Item. ParseBody takes a
 * whole listing and returns just the items, so skipped and unknown lines leave no trace in its
 * result.
 */
#include "win/inet/FtpListing.h"

#include <gtest/gtest.h>

using win::inet::FtpListing;
using Line = FtpListing::Line;

namespace {

// The last four fields count only when kind is Line::Item, and a time of 0 is not compared, which
// suits lines without a modify fact.
struct Case {
    bool mlsd;
    const char* line;
    Line kind;
    const wchar_t* name;
    bool directory;
    unsigned long long size;
    long long time;
};
const Case kLines[] = {
    {true, "type=file;size=9;modify=20170714023840; machine.cfg", Line::Item, L"machine.cfg", false,
     9, 1499999920},
    {true, "Type=DIR;Modify=20170714023840.123;perm=el; Recipes", Line::Item, L"Recipes", true, 0,
     1499999920},
    {true, "type=file;size=1; name with blanks.txt", Line::Item, L"name with blanks.txt", false, 1,
     0},
    {true, "type=cdir; .", Line::Skip, L"", false, 0, 0},
    {true, "type=OS.unix=symlink; link", Line::Skip, L"", false, 0, 0},
    {true, "garbage", Line::Unknown, L"", false, 0, 0},
    {false, "-rw-r--r--   1 plc  plc      300000 Jul 14 02:38 r2.rcp", Line::Item, L"r2.rcp", false,
     300000, 1499999880},
    {false, "drwxr-xr-x   2 plc  plc        4096 Jan 02  2016 Old Recipes", Line::Item,
     L"Old Recipes", true, 0, 1451692800},
    // One blank before the name: the others are the name's own.
    {false, "-rw-r--r--   1 plc  plc           5 Jul 14 02:38  lead.txt", Line::Item, L" lead.txt",
     false, 5, 1499999880},
    {false, "-rw-r--r--   1 plc  plc           5 Jul 14 02:38 .profile", Line::Item, L".profile",
     false, 5, 1499999880},
    {false, "lrwxrwxrwx   1 plc  plc          11 Jan 02  2016 out -> /etc/passwd", Line::Skip, L"",
     false, 0, 0},
    {false, "total 12", Line::Skip, L"", false, 0, 0},
    {false, "07-14-17  02:38AM       <DIR>          Param", Line::Item, L"Param", true, 0,
     1499999880},
    {false, "07-14-17  02:38PM                 1234 log file.txt", Line::Item, L"log file.txt",
     false, 1234, 1499999880 + 43200},
    // A date or time out of range is no time, so the line is not understood.
    {false, "02-29-202429  12:00PM  7 far", Line::Unknown, L"", false, 0, 0},
    {false, "07-14-17  -1:38AM  7 before", Line::Unknown, L"", false, 0, 0},
    {false, "-rw-r--r--   1 plc  plc  5 Jul 14  10000 far", Line::Unknown, L"", false, 0, 0},
};

} // namespace

TEST(FtpListing, LinesOfMlsdUnixAndDosListings) {
    for (const auto& c : kLines) {
        win::inet::FtpItem l_item;
        // 2017 fills in for Unix lines that show a clock time instead of a year: Jul 14 02:38
        // becomes 2017-07-14 02:38:00 UTC, or 1499999880, while Jan 02  2016 brings its own year.
        Line l_kind = c.mlsd ? FtpListing::ParseMlsd(c.line, l_item)
                             : FtpListing::ParseList(c.line, 2017, l_item);
        EXPECT_EQ(l_kind, c.kind) << c.line;
        if (l_kind != Line::Item) continue;
        EXPECT_EQ(l_item.strName, c.name) << c.line;
        EXPECT_EQ(l_item.bDirectory, c.directory) << c.line;
        EXPECT_EQ(l_item.nSize, c.size) << c.line;
        if (c.time) {
            EXPECT_EQ(l_item.mtime.tv_sec, c.time) << c.line;
        }
    }
}

TEST(FtpListing, BodyLinesEndWithLfOrCrLf) {
    // Of the five lines two are items. The last one ends in a CR without an LF, and its name must
    // still come out without the CR.
    const auto l_items = FtpListing::ParseBody(
        "type=file;size=1; a\r\ntype=cdir; .\ngarbage\r\n\r\ntype=dir; b c\r", true, 2017);
    ASSERT_EQ(l_items.size(), 2u);
    EXPECT_EQ(l_items[0].strName, L"a");
    EXPECT_EQ(l_items[1].strName, L"b c");
    EXPECT_TRUE(l_items[1].bDirectory);
}
