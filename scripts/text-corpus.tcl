# The Tk windows of the text recognition corpus, drawn as a user sees them (scripts/make-text-corpus.sh):
#   wish text-corpus.tcl <layout> <light|dark> <window title> <lines file> [picture files...]
# Writes the lines the window shows, in reading order, to the lines file: a row of cells is one line, a panel
# or column is read to its end before the next; "~~ " marks a line that may be read or left out (struck
# through).
lassign $argv layout theme title linesFile
set images [lrange $argv 4 end]
wm title . $title
wm geometry . +0+0
if {$theme eq "dark"} {
  array set c {bg #1e1f22 fg #dcdcdc dim #8c8c8c link #6cb6ff rule #4a4d52 panel #2b2d30 panelfg #c8c8c8 stripe #26282b
    blue #6cb6ff red #ff6b6b green #7ee787 cyan #56d4dd orange #ffa657 purple #d2a8ff gutter #2b2d30 button #3c3f41}
} else {
  array set c {bg #ffffff fg #1a1a1a dim #6e6e6e link #0645ad rule #c0c0c0 panel #252526 panelfg #d4d4d4 stripe #f2f4f7
    blue #0000cc red #cc0000 green #008000 cyan #008b8b orange #b35900 purple #7a3eb1 gutter #f0f0f0 button #e8e8e8}
}
. configure -background $c(bg)
set shown {}
proc show {args} {global shown; foreach line $args {lappend shown $line}}
proc font {family pixels args} {return [list $family -$pixels {*}$args]}
# A text widget on the theme's ground without borders.
proc page {w args} {
  global c
  text $w -background $c(bg) -foreground $c(fg) -borderwidth 0 -highlightthickness 0 -wrap none {*}$args
  return $w
}
# A heading and lines of prose below it in a text widget.
proc headed {w heading lines} {
  $w tag configure heading -font [font {DejaVu Sans} 20 bold]
  $w insert end "$heading\n" heading
  show $heading
  foreach line $lines {$w insert end "$line\n"; show $line}
}
# Columns of four lines of prose beside each other in a frame, each read to its end before the next.
proc besideEachOther {w columns font width spacing} {
  global c
  frame $w -background $c(bg)
  set n 0
  foreach column $columns {
    page $w.c$n -font $font -width $width -height 4 -padx 14 -pady 10 -spacing3 $spacing
    $w.c$n insert end [join $column "\n"]
    foreach line $column {show $line}
    pack $w.c$n -side left
    incr n
  }
}
# A row of cells at the given lefts, as a table lays them out; the row is shown as one line.
proc cells {w y lefts row args} {
  global c
  foreach x $lefts cell $row {
    $w create text $x $y -text $cell -anchor w {*}$args
  }
  show [join $row " "]
}

# A code editor: a file list of the given colours, then (with a gutter) line numbers, then code in colour, the
# code `columns` letters wide.
proc codeEditor {panel panelfg pixels gutter columns} {
  global c
  set files {CMakeLists.txt README.md main.cpp parser.cpp parser.h tokens.h}
  text .files -font [font {DejaVu Sans} $pixels] -background $panel -foreground $panelfg -borderwidth 0 \
    -highlightthickness 0 -width 16 -height 16 -padx 12 -pady 10 -spacing3 6
  foreach file $files {.files insert end "$file\n"; show $file}
  set code {
    {{comment "// Counts the words of each file named on the command line."}}
    {{keyword "#include"} {plain " "} {string "\"parser.h\""}}
    {{keyword "#include"} {plain " "} {string "<cstdio>"}}
    {}
    {{keyword "int"} {plain " main(" } {keyword "int"} {plain " argc, "} {keyword "char"} {plain "** argv)"}}
    {{plain "\{"}}
    {{plain "    "} {keyword "for"} {plain " ("} {keyword "int"} {plain " n = 1; n < argc; ++n) \{"}}
    {{plain "        Parser parser(argv\[n\]);"}}
    {{plain "        "} {keyword "if"} {plain " (!parser.open()) \{"}}
    {{plain "            std::fprintf(stderr, "} {string "\"cannot read %s\\n\""} {plain ", argv\[n\]);"}}
    {{plain "            "} {keyword "return"} {plain " 1;"}}
    {{plain "        \}"}}
    {{plain "        std::printf("} {string "\"%s: %d words\\n\""} {plain ", argv\[n\], parser.count());"}}
    {{plain "    \}"}}
    {{plain "    "} {keyword "return"} {plain " 0;"}}
    {{plain "\}"}}
  }
  if {$gutter} {
    text .gutter -font [font {DejaVu Sans Mono} $pixels] -background $c(gutter) -foreground $c(dim) -borderwidth 0 \
      -highlightthickness 0 -width 3 -height 16 -padx 8 -pady 10 -spacing3 6
    .gutter tag configure right -justify right
  }
  page .code -font [font {DejaVu Sans Mono} $pixels] -width $columns -height 16 -padx 12 -pady 10 -spacing3 6
  .code tag configure keyword -foreground $c(blue)
  .code tag configure string -foreground $c(red)
  .code tag configure comment -foreground $c(green)
  set n 0
  foreach row $code {
    incr n
    set line ""
    foreach run $row {
      lassign $run tag words
      .code insert end $words $tag
      append line $words
    }
    .code insert end "\n"
    if {$gutter} {
      .gutter insert end "$n\n" right
      show [string trim "$n $line"]
    } elseif {[string trim $line] ne ""} {
      show [string trim $line]
    }
  }
  if {$gutter} {pack .files .gutter .code -side left -fill y} else {pack .files .code -side left -fill y}
}

switch $layout {
  page {
    # A text window of coloured lines: each colour a user meets in a terminal or a log viewer.
    page .t -font [font {DejaVu Sans} 16] -width 56 -height 7 -padx 12 -pady 10
    set lines {
      {fg "Installing the new release takes a few minutes."}
      {blue "The download page is at https://example.org/downloads/latest"}
      {red "Warning: back up your settings before you install it."}
      {green "Checksum verified: all 214 files match."}
      {cyan "Linked folder: shared/projects/archive"}
      {fg "Restart the program once the installer has finished."}
      {dim "Log written to /var/log/installer/2026-12-18.log"}
    }
    foreach entry $lines {
      lassign $entry colour line
      .t tag configure $colour -foreground $c($colour)
      .t insert end "$line\n" $colour
      show $line
    }
    pack .t
  }
  editor {
    # A code editor: a dark file list, line numbers in a gutter, keywords, strings and comments in colour.
    codeEditor $c(panel) $c(panelfg) 14 true 62
  }
  editor-list {
    # A file list straight beside the code, without a gutter: a mid-dark list beside light code, a light list
    # beside dark code.
    if {$theme eq "dark"} {codeEditor #f3f3f3 #333333 13 false 64} else {codeEditor #2b2d30 #bbbbbb 13 false 64}
  }
  sentences {
    # A plan: a day, a task sentence and a reason sentence on each row.
    canvas .t -width 1010 -height 230 -background $c(bg) -highlightthickness 0
    set rows {
      {Day Task Reason}
      {Monday {Move the build server to the new rack.} {The old rack loses power on Tuesday.}}
      {Tuesday {Write the release notes for version 4.2.} {Support needs them before the launch.}}
      {Wednesday {Review the open pull requests.} {Three of them block the release.}}
      {Thursday {Run the full test suite on two cores.} {The last run timed out twice.}}
      {Friday {Tag the release and tell the users.} {The mailing list expects it this week.}}
    }
    set y 24
    foreach row $rows {
      cells .t $y {16 150 540} $row -font [font {DejaVu Sans} 15] -fill $c(fg)
      incr y 38
    }
    pack .t
  }
  tasks {
    # A plan of five columns: a narrow column of numbers, names, days, a task sentence and a word of state.
    canvas .t -width 880 -height 226 -background $c(bg) -highlightthickness 0
    set rows {
      {No Owner Day Task State}
      {1 Ana Monday {Move the build server to the new rack.} open}
      {2 Tom Tuesday {Write the release notes for version 4.2.} done}
      {3 Marta Wednesday {Review the open pull requests.} open}
      {4 Luis Thursday {Run the full test suite on two cores.} late}
      {5 Eva Friday {Tag the release and tell the users.} done}
      {6 Rui Saturday {Clean the old logs from the shared disk.} open}
    }
    set y 23
    foreach row $rows {
      cells .t $y {12 44 130 220 540} $row -font [font Inter 12] -fill $c(fg)
      incr y 30
    }
    pack .t
  }
  ruled {
    # A ruled table: four columns, a heading and eight rows, grey rules between the rows.
    canvas .t -width 620 -height 300 -background $c(bg) -highlightthickness 0
    set rows {
      {Host Region Uptime Load}
      {alpha eu-west 41 days 0.42}
      {bravo eu-west 12 days 1.37}
      {charlie us-east 98 days 0.05}
      {delta us-east 3 days 2.81}
      {echo ap-south 27 days 0.66}
      {foxtrot ap-south 65 days 0.19}
      {golf sa-east 8 days 1.02}
      {hotel sa-east 150 days 0.74}
    }
    set y 8
    foreach row $rows {
      .t create line 10 $y 610 $y -fill $c(rule)
      set cellsOfRow [list [lindex $row 0] [lindex $row 1] [join [lrange $row 2 end-1] " "] [lindex $row end]]
      cells .t [expr {$y + 16}] {22 170 330 480} $cellsOfRow -font [font {DejaVu Sans} 14] -fill $c(fg)
      incr y 32
    }
    .t create line 10 $y 610 $y -fill $c(rule)
    foreach x {160 320 470} {.t create line $x 8 $x $y -fill $c(rule)}
    pack .t
  }
  cities {
    # A ruled table in a smaller font: four columns, a heading and eight rows.
    set rows {
      {City Country Population Area}
      {Lisbon Portugal {545 thousand} {100 km2}}
      {Porto Portugal {232 thousand} {41 km2}}
      {Madrid Spain {3.3 million} {604 km2}}
      {Seville Spain {684 thousand} {140 km2}}
      {Lyon France {522 thousand} {48 km2}}
      {Nantes France {320 thousand} {65 km2}}
      {Turin Italy {848 thousand} {130 km2}}
      {Genoa Italy {565 thousand} {243 km2}}
    }
    canvas .t -width 540 -height 300 -background $c(bg) -highlightthickness 0
    set y 8
    foreach row $rows {
      .t create line 10 $y 530 $y -fill $c(rule)
      cells .t [expr {$y + 16}] {20 137 267 410} $row -font [font Inter 13] -fill $c(fg)
      incr y 32
    }
    .t create line 10 $y 530 $y -fill $c(rule)
    foreach x {10 127 257 400 530} {.t create line $x 8 $x $y -fill $c(rule)}
    pack .t
  }
  numbers {
    # A spreadsheet's figures: five columns, striped rows, numbers aligned on the right.
    canvas .t -width 640 -height 290 -background $c(bg) -highlightthickness 0
    set rows {
      {Month Orders Revenue Costs Margin}
      {January 1204 48,160.00 31,904.50 33.8%}
      {February 1187 47,480.00 30,122.75 36.6%}
      {March 1432 57,280.00 35,017.20 38.9%}
      {April 1319 52,760.00 34,590.10 34.4%}
      {May 1578 63,120.00 39,954.80 36.7%}
      {June 1625 65,000.00 41,230.00 36.6%}
      {Total 8345 333,800.00 212,819.35 36.2%}
    }
    set y 22
    set r 0
    foreach row $rows {
      if {$r % 2 == 1} {.t create rectangle 0 [expr {$y - 16}] 640 [expr {$y + 16}] -fill $c(stripe) -outline ""}
      .t create text 16 $y -text [lindex $row 0] -anchor w -font [font {DejaVu Sans} 14] -fill $c(fg)
      foreach x {220 350 480 610} cell [lrange $row 1 end] {
        .t create text $x $y -text $cell -anchor e -font [font {DejaVu Sans} 14] -fill $c(fg)
      }
      show [join $row " "]
      incr y 34
      incr r
    }
    pack .t
  }
  settings {
    # Two columns: a setting's name and its value in words.
    canvas .t -width 560 -height 260 -background $c(bg) -highlightthickness 0
    set rows {
      {{Language} {English (United Kingdom)}}
      {{Time zone} {Europe/Lisbon}}
      {{Start at login} {Yes}}
      {{Save captures to} {Pictures/Screenshots}}
      {{File format} {PNG with transparency}}
      {{After a capture} {Show the quick access overlay}}
      {{Updates} {Check every week}}
    }
    set y 24
    foreach row $rows {
      .t create text 20 $y -text [lindex $row 0] -anchor w -font [font {DejaVu Sans} 14 bold] -fill $c(dim)
      .t create text 220 $y -text [lindex $row 1] -anchor w -font [font {DejaVu Sans} 14] -fill $c(fg)
      show [join $row " "]
      incr y 34
    }
    pack .t
  }
  links {
    # A list of links beside prose on the same ground, as a manual's contents beside its page.
    page .l -font [font {DejaVu Sans} 15] -width 16 -height 11 -padx 14 -pady 12 -spacing3 8
    .l tag configure link -foreground $c(link) -underline 1
    foreach item {Overview Installation Configuration Shortcuts Troubleshooting} {.l insert end "$item\n" link; show $item}
    page .r -font [font {DejaVu Sans} 15] -width 52 -height 11 -padx 14 -pady 12 -spacing3 8
    headed .r Configuration {
      "Settings are read once when the program starts and again"
      "whenever the settings file changes on the disk. A setting"
      "that cannot be read is reported in the log and keeps its"
      "default value, so a typing mistake never stops the program."
    }
    pack .l .r -side left -anchor n
  }
  words {
    # A word a line beside a paragraph spaced as wide, on as many rows: its rows line up as a table's would.
    page .l -font [font Inter 11] -width 12 -height 10 -padx 14 -pady 12 -spacing3 6
    foreach item {Inbox Drafts Sent Archive Trash} {.l insert end "$item\n"; show $item}
    page .r -font [font Inter 11] -width 52 -height 10 -padx 14 -pady 12 -spacing3 6
    foreach line {
      "Messages you send are kept in the folder called Sent"
      "for a year, and then moved to the archive on the"
      "first night of the month. Drafts stay where they are"
      "until you send or delete them, however old they get."
      "Nothing in the trash is kept for more than a month."
    } {.r insert end "$line\n"; show $line}
    pack .l .r -side left -anchor n
  }
  help - help-small {
    # The same in a small font with the lines spaced wider, as a help window shows its contents beside a topic;
    # smaller still, the links' letters touch their underlines.
    set size [expr {$layout eq "help" ? [font Inter 12] : [font {Nimbus Sans} 9]}]
    page .l -font $size -width 14 -height 10 -padx 14 -pady 12 -spacing3 8
    .l tag configure link -foreground $c(link) -underline 1
    foreach item {Welcome {Getting started} Accounts Backups {Release notes} Contact} {.l insert end "$item\n" link; show $item}
    page .r -font $size -width 50 -height 10 -padx 14 -pady 12 -spacing3 8
    .r tag configure heading -font [list {*}$size bold]
    .r insert end "Backups\n" heading
    show Backups
    foreach line {
      "Every night the server copies the changed files to"
      "a second disk and keeps the last thirty copies. You"
      "can restore a single file or the whole folder from"
      "any of them, and the copy you replace is kept too."
    } {.r insert end "$line\n"; show $line}
    pack .l .r -side left -anchor n
  }
  sidebar {
    # A shaded sidebar of sections beside a page with a heading.
    text .l -font [font {DejaVu Sans} 14] -background $c(stripe) -foreground $c(fg) -borderwidth 0 -highlightthickness 0 \
      -width 18 -height 12 -padx 14 -pady 12 -spacing3 7
    .l tag configure section -font [font {DejaVu Sans} 12 bold] -foreground $c(dim)
    foreach {tag item} {section LIBRARY {} "All captures" {} Screenshots {} Recordings {} Favourites section TAGS {} Work {} Travel {} Receipts} {
      .l insert end "$item\n" $tag
      show $item
    }
    page .r -font [font {DejaVu Sans} 14] -width 58 -height 12 -padx 16 -pady 12 -spacing3 7
    headed .r Recordings {
      "A recording keeps the screen, the sound of the computer and"
      "the microphone in one video. Pause it as often as you like:"
      "the parts are joined when you stop. Trim the start and the"
      "end in the editor, then export it as an MP4 or a GIF."
    }
    pack .l .r -side left -fill y
  }
  dialog {
    # A settings dialog: labels beside fields, check and radio buttons, and the dialog's buttons.
    ttk::style theme use clam
    ttk::style configure . -background $c(bg) -foreground $c(fg) -fieldbackground $c(bg) -font [font {DejaVu Sans} 14]
    ttk::style configure TButton -background $c(button)
    ttk::style configure TEntry -foreground $c(fg)
    option add *TEntry.font [font {DejaVu Sans} 14]
    ttk::frame .f -padding 16
    ttk::label .f.title -text "Export recording" -font [font {DejaVu Sans} 20 bold]
    show "Export recording"
    grid .f.title -columnspan 3 -sticky w -pady {0 12}
    set row 1
    foreach {label value} {"File name" "Team meeting 2026-12-18" "Folder" "Videos/Exports"} {
      ttk::label .f.l$row -text $label
      ttk::entry .f.e$row -width 30
      .f.e$row insert 0 $value
      grid .f.l$row .f.e$row -sticky w -pady 4 -padx {0 12}
      show "$label $value"
      incr row
    }
    set quality high
    ttk::label .f.q -text "Quality"
    ttk::radiobutton .f.r1 -text "High" -variable quality -value high
    ttk::radiobutton .f.r2 -text "Small file" -variable quality -value small
    grid .f.q .f.r1 .f.r2 -sticky w -pady 4
    show "Quality High Small file"
    set sound 1
    set cursor 0
    ttk::checkbutton .f.c1 -text "Include the sound" -variable sound
    ttk::checkbutton .f.c2 -text "Show the cursor" -variable cursor
    grid x .f.c1 -sticky w -pady 4 -columnspan 2
    grid x .f.c2 -sticky w -pady 4 -columnspan 2
    show "Include the sound" "Show the cursor"
    ttk::frame .f.b
    ttk::button .f.b.cancel -text "Cancel"
    ttk::button .f.b.ok -text "Export"
    pack .f.b.cancel .f.b.ok -side left -padx 6
    grid .f.b -columnspan 3 -sticky e -pady {16 0}
    show "Cancel Export"
    pack .f
  }
  find {
    # A find and replace dialog: two fields, check buttons side by side, radio buttons on the row of their
    # label, buttons.
    ttk::style theme use clam
    ttk::style configure . -background $c(bg) -foreground $c(fg) -fieldbackground $c(bg) -font [font {DejaVu Sans} 13]
    ttk::style configure TButton -background $c(button)
    option add *TEntry.font [font {DejaVu Sans} 13]
    ttk::frame .f -padding 12
    foreach {n label value} {1 "Find" "colour" 2 "Replace with" "color"} {
      ttk::label .f.l$n -text $label
      ttk::entry .f.e$n -width 24
      .f.e$n insert 0 $value
      grid .f.l$n .f.e$n -sticky w -pady 4 -padx {0 10}
      show "$label $value"
    }
    set case 1
    set whole 0
    set wrap 1
    ttk::frame .f.c
    ttk::checkbutton .f.c.case -text "Match case" -variable case
    ttk::checkbutton .f.c.whole -text "Whole words" -variable whole
    ttk::checkbutton .f.c.wrap -text "Wrap around" -variable wrap
    pack .f.c.case .f.c.whole .f.c.wrap -side left -padx {0 14}
    grid .f.c -columnspan 2 -sticky w -pady 4
    show "Match case Whole words Wrap around"
    set direction down
    ttk::frame .f.d
    ttk::label .f.d.l -text "Direction"
    ttk::radiobutton .f.d.up -text "Up" -variable direction -value up
    ttk::radiobutton .f.d.down -text "Down" -variable direction -value down
    pack .f.d.l .f.d.up .f.d.down -side left -padx {0 12}
    grid .f.d -columnspan 2 -sticky w -pady 4
    show "Direction Up Down"
    ttk::frame .f.b
    ttk::button .f.b.all -text "Replace all"
    ttk::button .f.b.next -text "Find next"
    ttk::button .f.b.close -text "Close"
    pack .f.b.all .f.b.next .f.b.close -side left -padx 5
    grid .f.b -columnspan 2 -sticky e -pady {12 0}
    show "Replace all Find next Close"
    pack .f
  }
  web {
    # A web page: a navigation bar, a heading, paragraphs with underlined links, a footer.
    page .t -font [font {DejaVu Sans} 15] -width 70 -height 12 -padx 20 -pady 10 -spacing1 4 -spacing3 4
    .t tag configure nav -foreground $c(link) -font [font {DejaVu Sans} 14] -spacing3 14
    .t tag configure heading -font [font {DejaVu Serif} 26 bold] -spacing3 10
    .t tag configure link -foreground $c(link) -underline 1
    .t tag configure footer -foreground $c(dim) -font [font {DejaVu Sans} 12] -spacing1 14
    .t insert end "Home      Downloads      Documentation      Forum      About\n" nav
    show "Home Downloads Documentation Forum About"
    .t insert end "Release notes for version 4.2\n" heading
    show "Release notes for version 4.2"
    set runs {
      {{} "Version 4.2 brings scrolling captures to every window. Read the "} {link "upgrade guide"} {{} "\n"}
      {{} "before you install it, and see the "} {link "list of known problems"} {{} " for the few\n"}
      {{} "programs that do not scroll yet. Thanks to everyone who reported a fault\n"}
      {{} "on the "} {link "forum"} {{} " or sent a fix through the "} {link "project page"} {{} ".\n"}
    }
    set line ""
    foreach run $runs {
      lassign $run tag words
      .t insert end $words $tag
      append line $words
    }
    foreach part [split [string trimright $line "\n"] "\n"] {show $part}
    .t insert end "Privacy      Terms      Contact      (c) 2026 Example Software\n" footer
    show "Privacy Terms Contact (c) 2026 Example Software"
    pack .t
  }
  columns {
    # Two columns of prose beside each other, then three narrow ones below, each read to its end.
    set columns {
      {"Vesk keeps every capture in one library on"
       "this computer. Screenshots, recordings and"
       "scrolling captures are stored side by side,"
       "each with a title and the time it was taken."}
      {"The editor opens a capture for markup. You"
       "can draw arrows, shapes and text, blur what"
       "should stay private, crop the picture and"
       "add a background before you share it."}
    }
    besideEachOther .top $columns [font {DejaVu Serif} 15] 44 5
    set columns {
      {"The council met on" "Tuesday to discuss" "the new bridge over" "the river."}
      {"Local schools will" "open a week later" "this autumn while" "builders finish."}
      {"Tickets for the" "summer festival go" "on sale on Friday" "at the town hall."}
    }
    besideEachOther .bottom $columns [font {DejaVu Sans} 13] 24 4
    pack .top .bottom -side top -anchor w
  }
  sizes {
    # One page in many sizes: a 24 px heading down to 9 px fine print.
    page .t -width 70 -height 11 -padx 14 -pady 10
    foreach {pixels line} {
      24 "Screen captures in one place"
      18 "Find any picture by the words it shows"
      15 "Every capture is read on this computer as it is saved."
      13 "Search the library for a word and the pictures that show it come up."
      11 "Text in the corners of a window, in menus and in tool tips is small."
      10 "Status bars and labels under icons are often drawn at ten pixels."
      9 "Fine print: prices include tax; offer valid while stocks last; see the terms."
    } {
      .t tag configure s$pixels -font [font {DejaVu Sans} $pixels] -spacing3 6
      .t insert end "$line\n" s$pixels
      show $line
    }
    pack .t
  }
  codes {
    # A QR code and a barcode, each beside the words that explain it.
    lassign $images qr barcode
    image create photo qr -file $qr
    image create photo barcode -file $barcode
    frame .f -background $c(bg)
    label .f.qr -image qr -background white -borderwidth 6
    page .f.t -font [font {DejaVu Sans} 15] -width 36 -height 5 -padx 14 -spacing3 6
    foreach line {"Scan the code to open the guide" "on your phone, or type the address" "example.org/guide/start"} {
      .f.t insert end "$line\n"
      show $line
    }
    grid .f.qr .f.t -padx 14 -pady 14 -sticky w
    label .f.bar -image barcode -background white -borderwidth 6
    page .f.u -font [font {DejaVu Sans} 15] -width 36 -height 2 -padx 14 -spacing3 6
    foreach line {"Order number 4006381333931" "Keep this slip for returns."} {
      .f.u insert end "$line\n"
      show $line
    }
    grid .f.bar .f.u -padx 14 -pady 14 -sticky w
    pack .f
  }
  poster {
    # A large QR code on a page, as a download page shows one, its words below it.
    image create photo qr -file [lindex $images 2]
    label .qr -image qr -background white -borderwidth 0
    page .t -font [font {DejaVu Sans} 16] -width 40 -height 3 -padx 20 -pady 10 -spacing3 6
    .t tag configure heading -font [font {DejaVu Sans} 22 bold]
    .t insert end "Get the app\n" heading
    show "Get the app"
    foreach line {"Point your phone's camera at the code" "to download it for free."} {
      .t insert end "$line\n"
      show $line
    }
    pack .qr -padx 20 -pady {20 0} -anchor w
    pack .t -anchor w
  }
  todo {
    # A list of tasks, those done struck through.
    page .t -font [font {DejaVu Sans} 16] -width 48 -height 8 -padx 14 -pady 10 -spacing3 8
    .t tag configure done -overstrike 1 -foreground $c(dim)
    .t tag configure heading -font [font {DejaVu Sans} 18 bold]
    .t insert end "Before the release\n" heading
    show "Before the release"
    foreach {done line} {
      1 "Update the screenshots in the manual"
      0 "Translate the new menu items"
      1 "Fix the crash when a display is removed"
      0 "Check the installer on a clean system"
      1 "Write the release announcement"
      0 "Tag the release in the repository"
    } {
      if {$done} {.t insert end "$line\n" done; show "~~ $line"} else {.t insert end "$line\n"; show $line}
    }
    pack .t
  }
}
set file [open $linesFile w]
puts $file [join $shown "\n"]
close $file
