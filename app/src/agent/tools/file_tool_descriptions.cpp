/*
 * Builds the descriptions of the file and search tools from string literals; the public functions
 * take no input and keep no state. The three tools that change files append one shared paragraph
 * about diagnostics, so its wording is kept in one place. Adjacent literals are joined with
 * nothing between them, so the space or `\n` that ends a piece is part of the text. Limits and
 * property names appear here as plain words: editing one changes what the model is told, not what
 * a tool does.
 */
#include "agent/tools/file_tool_descriptions.h"

namespace pelto::tools {

namespace {

// Decodes as UTF-8 because the literals aren't all ASCII: repoMapDescription holds a `⋮`, whose
// three bytes fromLatin1 would turn into three wrong characters.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Ends every tool that changes files: the checkers' findings come back with the change.
const char kDiagnosticsParagraph[] =
    "When the project has a checker for the file, like `dart analyze`, its TypeScript compiler or ESLint, the "
    "result also has `diagnostics`: the errors and warnings the change brought in, as `line:column severity: "
    "message`. Where a language server checks it, `diagnosticsElsewhere` lists the errors the change brought into "
    "other files, as `path:line:column error: message`, like the callers of a function whose signature changed. "
    "Fix them before going on, unless they're expected, like an import of something you're about to write.";

}  // namespace

// Goes through the kinds of result in turn: text, images, PDFs, videos, notebooks, then a folder's
// instructions. The four image formats promised as they are match those imageMimeTypeOf has a type
// for, so the two lists need to stay in step. `offset` and `limit` are also named in readText's
// refusal of a file too large to read whole, so renaming them means changing both texts.
QString readFileDescription() {
    return text(
        "A UTF-8 text file comes back as its lines from `offset` (1-based, default 1), at most `limit` of them "
        "(default 2000), with the file's total line count. Each line starts with its number, as `cat -n` shows "
        "it: the number, right-aligned, then a tab. The numbers aren't part of the file, so leave them out of "
        "text you copy into editFile. A line longer than 2000 characters is cut short, ending in how many more "
        "it has.\n"
        "Read the whole file unless it's long: the lines around a change are often what decides it. In a long "
        "file, first find what you need with the `grep` tool, then read the lines around it with `offset` and "
        "`limit` instead of the whole file. When you need several files, call the tool once for each of them in "
        "the same turn, so they are read together. Use it rather than `cat`, `head` or `sed` in a terminal "
        "command, whose output is cut short and not numbered.\n"
        "A PNG, JPEG, GIF or WebP image comes back as the image itself for you to look at, like a screenshot or "
        "a design the user points you to; one in another format, like HEIC, TIFF or BMP, or too big to send, "
        "comes back converted to a JPEG. A PDF comes back as its text, each page headed `--- Page N ---`, at "
        "most 20 pages at a time, chosen with `pages` (the first 20 by default), and with images of the pages "
        "too when at most 10 are read. A video comes back as its length, size and codec and `frames` frames "
        "taken evenly over it (default 8, at most 20), or over `startSeconds` to `endSeconds`, as images in "
        "order with their times; its sound isn't included. Reading PDFs needs Poppler and videos FFmpeg; if one "
        "is missing, the error says how to install it. A Jupyter notebook (`.ipynb`) comes back as its cells, "
        "numbered, each with its source and what it printed when it last ran.\n"
        "The first file read in a subfolder with its own AGENTS.md or CLAUDE.md brings them as `instructions`: "
        "follow them for work in that folder.");
}

// The rule that an existing file must have been read is the one checkFileWasRead enforces. A new
// file has no old content and passes that check without a read, which is why the sentence speaks
// of existing files only.
QString writeFileDescription() {
    // The shared paragraph is a named array, not a literal, so it is joined at run time with `+`.
    // The first part ends in `\n` to start it on a line of its own.
    return text(
               "Creates a text file on the user's computer, or replaces all of an existing one, with `content`; "
               "missing folders are created. An existing file must have been read with readFile since it last "
               "changed. The user sees the change and may decline it. To change part of a file, use editFile "
               "instead.\n") +
           text(kDiagnosticsParagraph);
}

// Because `edits` build on each other, a later `oldString` has to match the text the earlier ones
// left, not the file on disk: once an edit has turned `a` into `b`, the next one must look for
// `b`.
QString editFileDescription() {
    // The reminder about line numbers matters since readFile puts them before each line: an
    // `oldString` copied with them isn't in the file and would not match.
    return text(
               "Changes part of a text file on the user's computer by replacing `oldString` with `newString`. "
               "`oldString` must match the file exactly, indentation included, and only once unless "
               "`replaceAll` is set: copy it from readFile's output without the line numbers, with enough of "
               "the lines around it to match once. Keep the file's indentation in `newString`.\n"
               "To make several changes to one file in one call, give `edits` instead: they are made in order, "
               "each on the text the ones before left, and none is made if one of them can't be. The file must "
               "have been read with readFile since it last changed. The user sees the change and may decline it. "
               "The result's `snippet` shows the changed lines with their numbers, as readFile numbers them, so "
               "you can check the change without reading the file again.\n"
               "In a Jupyter notebook (`.ipynb`), change a cell with `cell` (its number, from 1) and "
               "`newSource`. `editMode` `replace` (the default) replaces its source and clears its outputs; "
               "`insert` adds a new cell of `cellType` there, and one past the last cell adds it at the end; "
               "`delete` removes it.\n") +
           text(kDiagnosticsParagraph);
}

// Holds a complete sample patch for the model to follow, so the first character of each hunk line
// counts: `+`, `-` and a single space mark added, removed and unchanged lines. The space before
// `unchanged line` is that mark, not stray indentation, and trimming it would teach a wrong
// format.
QString applyPatchDescription() {
    // Each sample line carries its own `\n`; without them the whole patch would run together into
    // one line.
    return text(
               "Adds, changes, deletes and moves files on the user's computer in one step, from a patch: all of "
               "its changes are made, or none if one can't be. Use it to change several files at once, or to "
               "delete or rename a file (rather than `rm` or `mv`, whose changes can't be restored); for a "
               "change to one file, editFile is simpler. A file whose lines it changes must have been read with "
               "readFile since it last changed. The user sees the changes and may decline them. The patch is in "
               "this format:\n"
               "\n"
               "*** Begin Patch\n"
               "*** Add File: path/to/new_file.py\n"
               "+every line of a new file starts with +\n"
               "*** Delete File: path/to/old_file.py\n"
               "*** Update File: path/to/file.py\n"
               "*** Move to: path/to/renamed.py\n"
               "@@ def greet():\n"
               " unchanged line, starting with a space\n"
               "-removed line\n"
               "+added line\n"
               "*** End Patch\n"
               "\n"
               "`*** Move to:` is optional and moves the file it follows. Each hunk of an update starts with "
               "`@@`, optionally followed by a line of the file, like a function's or class's signature, that the "
               "hunk comes after, when its own lines appear more than once. Give about three unchanged lines "
               "before and after each change, copied exactly as the file has them, without readFile's line "
               "numbers; hunks go in the order they come in the file. End a hunk that changes the end of the "
               "file with `*** End of File`. Paths are absolute or relative to the working directory. Each file "
               "appears once.\n") +
           text(kDiagnosticsParagraph);
}

// Ignored entries are named to the model here, while the texts for glob, the outline and grep say
// such files are skipped.
QString listDirectoryDescription() {
    return text(
        "Lists the files and folders in a folder on the user's computer, folders first and ending in `/`; "
        "`ignored` names those `.gitignore` leaves out. Use it rather than shell commands like `ls`.");
}

// By the rule for patterns without a `/`, `*.dart` also finds `lib/ui/home.dart`. `filesKeptOut`
// tells the model that a list may be incomplete, and by how many files.
QString globDescription() {
    return text(
        "Finds files on the user's computer whose paths match a glob pattern, like `**/*.dart` or "
        "`lib/**/*_test.{ts,tsx}`, and returns their paths relative to `path`, sorted by path, or with "
        "`sortBy` `modified` the most recently changed first, to find what was just worked on. A pattern "
        "without a `/` matches file names in any folder. In a repository, files `.gitignore` leaves out "
        "are skipped, as are files the user keeps from you, counted in `filesKeptOut`. Use it rather than "
        "shell commands like `find`.");
}

// The `⋮ 12 more` sample shows how a shortened file ends, so the model can tell an outline with
// gaps from a full one. The last sentence keeps it from taking a missing declaration as proof that
// there is none.
QString repoMapDescription() {
    return text(
        "Outlines the source code under a folder: each source file with the line numbers and signatures "
        "of its classes, functions, methods and types, without their bodies. Use it first in a codebase "
        "you don't know yet, to see how it's laid out and where things are defined, then read the files "
        "that matter. When the outline is longer than `maxChars`, the declarations the rest of the code "
        "uses most are kept, and a file with some left out ends with a line saying how many (`⋮ 12 "
        "more`): read the file, or outline it alone with `path`, to see them. Give `focus` (words of the "
        "task, like names of classes or features) to keep the declarations of the files that define, use "
        "or are named after them, and `include` (a glob like `lib/**`) or `path` to outline one part. In "
        "a repository, files `.gitignore` leaves out are skipped. Declarations are found by pattern, so a "
        "few may be missed or extra; check by reading the file.");
}

// Backslashes are doubled for C++, so `\\(` in the source reaches the model as `\(`; a single one
// would not survive as part of the pattern. The `class Foo` sample needs `multiline` because the
// search otherwise takes one line at a time, and a class name could not match together with a
// member some lines below it.
QString grepDescription() {
    return text(
        "Searches the text files on the user's computer for lines matching a regular expression "
        "(JavaScript syntax, one line at a time) and returns them as `path:line: text`. `path` may be a "
        "folder or one file; `include` limits a folder search to files matching a glob like `*.dart`, and "
        "`type` to a kind of file, like `dart`, `py` or `ts`, as `rg --type` does. In a repository, files "
        "`.gitignore` leaves out are skipped, as are binary and very big files and those the user keeps "
        "from you (`filesKeptOut`). To find text as it is, escape the characters that mean something in "
        "a regular expression, like `\\(` or `\\.`. Use it to find where something is defined and every "
        "place it's used before changing it. `outputMode` `files` gives the files with a match and "
        "`count` how many lines match in each: use one first when a search may match many lines. Give "
        "`context` to see the lines around each match, as `path-line- text` with `--` between groups, "
        "which often saves reading the file. Set `multiline` to match across lines, like "
        "`class Foo[^{]*\\{[^}]*bar` (`.` then matches newlines too). When the result is `truncated`, "
        "ask again with `offset` to see the next results. Use it rather than shell commands like `grep` "
        "or `rg`.");
}

}  // namespace pelto::tools
