# The Tk windows of the text recognition tests, drawn as a user sees them (scripts/make-text-pictures.sh):
#   wish text-pictures.tcl <links|table|ruled|tree|panel|qr> <light|dark> <window title> [QR code picture]
lassign $argv case theme title code
wm title . $title
if {$theme eq "dark"} {set bg "#1e1e1e"; set fg "#dcdcdc"; set link "#6cb6ff"; set rule "#555555"; set panel "#1e1e1e"} else {set bg "#ffffff"; set fg "#1a1a1a"; set link "#0645ad"; set rule "#bbbbbb"; set panel "#ffffff"}
wm geometry . +0+0
. configure -background $bg
switch $case {
  links {
    text .t -font {{DejaVu Sans} 11} -background $bg -foreground $fg -width 64 -height 7 -borderwidth 0 -highlightthickness 0 -padx 10 -pady 8
    .t tag configure link -underline 1 -foreground $link
    .t tag configure struck -overstrike 1
    .t insert end "Packages are listed on " {} "https://example.org/packages/stable" link " every night.\n"
    .t insert end "Report problems at " {} "https://bugs.example.com/new/report" link " as soon as you can.\n"
    .t insert end "The " {} "copying policy" link " and the " {} "grouping of pages" link " apply.\n"
    .t insert end "The old mirror at ftp.example.net is closed.\n" struck
    .t insert end "Questions go to the mailing list at " {} "lists.example.org" link ".\n"
    .t insert end "See " {} "https://docs.example.org/typing/guide" link " for typing."
    pack .t
  }
  table {
    set rows {{Item Qty Price} {Apples 12 1.25} {Bananas 7 0.40} {Cherries 30 3.10} {Dates 150 0.12} {Figs 4 1.75} {Grapes 2 2.60}}
    set r 0
    foreach row $rows {
      set c 0
      foreach cell $row {
        label .c$r$c -text $cell -font {{DejaVu Sans} 11} -background $bg -foreground $fg -anchor w
        place .c$r$c -x [expr {16 + 180 * $c}] -y [expr {12 + 40 * $r}]
        incr c
      }
      incr r
    }
    wm geometry . 560x[expr {12 + 40 * $r}]+0+0
  }
  ruled {
    set rows {{Item Qty Price} {Notebook 12 2.40} {Pencil 150 0.12} {Eraser 30 0.35} {Ruler 7 1.75} {Stapler 2 8.90} {Scissors 4 3.20} {Glue 18 1.10} {Marker 25 0.95} {Folder 40 0.60} {Tape 9 1.45} {Compass 3 4.50} {Sharpener 11 0.80}}
    canvas .c -width 420 -height [expr {14 + 30 * [llength $rows]}] -background $bg -highlightthickness 0
    pack .c
    set y 8
    foreach row $rows {
      .c create line 10 $y 410 $y -fill $rule
      set x 20
      foreach cell $row {
        .c create text $x [expr {$y + 15}] -text $cell -anchor w -font {{DejaVu Sans} -14} -fill $fg
        incr x 140
      }
      incr y 30
    }
    .c create line 10 $y 410 $y -fill $rule
  }
  tree {
    text .l -font {{DejaVu Sans Mono} 10} -background $panel -foreground $fg -width 25 -height 12 -borderwidth 0 -highlightthickness 0 -padx 8 -pady 8
    .l insert end ".\n├── CMakeLists.txt\n├── README.md\n├── src\n│   ├── main.cpp\n│   ├── parser.cpp\n│   └── parser.h\n└── tests\n    └── parser_test.cpp\n\n3 directories, 6 files"
    text .r -font {{DejaVu Sans Mono} 10} -background $bg -foreground $fg -width 46 -height 12 -borderwidth 0 -highlightthickness 0 -padx 8 -pady 8
    .r insert end "#include \"parser.h\"\n#include <cstdio>\n\nint main(int argc, char** argv)\n{\n    Parser parser(argv\[1\]);\n    if (!parser.open()) {\n        return 1;\n    }\n    return 0;\n}"
    pack .l .r -side left -anchor n
  }
  panel {
    text .l -font {{DejaVu Sans} 11} -background $panel -foreground $fg -width 14 -height 9 -borderwidth 0 -highlightthickness 0 -padx 10 -pady 8 -spacing3 6
    .l insert end "Contents\nIntroduction\nLibrary\nEditor\nRecordings\nSharing\nShortcuts"
    text .r -font {{DejaVu Sans} 11} -background $bg -foreground $fg -width 48 -height 9 -borderwidth 0 -highlightthickness 0 -padx 10 -pady 8 -spacing3 6
    .r insert end "Vesk keeps every capture in one library on\nthis computer. Screenshots, recordings and\nscrolling captures are stored side by side,\neach with a title and the time it was taken,\nso that a search finds a picture by the\nwords it shows. Nothing leaves the machine\nunless you share it yourself."
    pack .l .r -side left -anchor n
  }
  qr {
    # A QR code in the theme's colours beside the words that explain it, as a dark theme draws it: light modules
    # on the dark ground.
    image create photo code -file $code
    label .q -image code -background $bg -borderwidth 0
    text .t -font {{DejaVu Sans} -15} -background $bg -foreground $fg -width 34 -height 4 -borderwidth 0 -highlightthickness 0
    .t insert end "Scan to open the download page\non your phone, or visit\nexample.org/app/download"
    pack .q -side left -padx 16 -pady 16
    pack .t -side left -padx 16
  }
}
