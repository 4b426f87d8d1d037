/*
 * Checks the notebook listing and the cell edits against one sample that mixes markdown, code,
 * several kinds of output and an entry that is no cell. Most expectations compare complete text,
 * so a change in layout, key order or wording shows up as a failure. The remaining tests cover
 * layout variants, the refusal messages and the way from a file on disk through readFile.
 */
#include "agent/tools/notebook.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/read_file.h"
#include "testing/wait.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace pelto::tools;

// Laid out the way notebook programs write them: one-space indentation, sorted keys, characters
// outside ASCII as they are, and a final line break.
const QString notebookText = QStringLiteral(R"({
 "cells": [
  {
   "cell_type": "markdown",
   "id": "aaaa0001",
   "metadata": {},
   "source": [
    "# Größe\n",
    "text"
   ]
  },
  {
   "cell_type": "code",
   "execution_count": 3,
   "id": "aaaa0002",
   "metadata": {
    "tags": []
   },
   "outputs": [
    {
     "name": "stdout",
     "output_type": "stream",
     "text": [
      "one\n",
      "two\n"
     ]
    },
    {
     "data": {
      "image/png": "iVBOR"
     },
     "output_type": "display_data"
    },
    {
     "ename": "ValueError",
     "evalue": "bad",
     "output_type": "error"
    }
   ],
   "source": "print(1)\n"
  },
  7,
  {
   "cell_type": "code",
   "execution_count": null,
   "id": "aaaa0004",
   "metadata": {},
   "outputs": [],
   "source": []
  }
 ],
 "metadata": {
  "ratio": 0.5
 },
 "nbformat": 4,
 "nbformat_minor": 5
}
)");

// The sample's third entry is the number 7. It counts towards the total of 4 but has no block, so
// the listing goes from cell 2 to cell 4.
TEST(Notebook, IsShownAsNumberedCellsWithTheirOutputs) {
    const Json result = readNotebook("/p/n.ipynb", notebookText);
    EXPECT_EQ(result["cells"], 4);
    // Covers both source forms: a list whose last piece has no line break, and a single string
    // that ends in one. Each ends up with exactly one break before the closing tag.
    EXPECT_EQ(result["content"].get<QString>(), QStringLiteral("<cell 1 markdown id=aaaa0001>\n"
                                                               "# Größe\ntext\n"
                                                               "</cell 1>\n"
                                                               "<cell 2 code id=aaaa0002>\n"
                                                               "print(1)\n"
                                                               "<output>\none\ntwo\n</output>\n"
                                                               "<output>\n[image/png output]\n</output>\n"
                                                               "<output>\nValueError: bad\n</output>\n"
                                                               "</cell 2>\n"
                                                               "<cell 4 code id=aaaa0004>\n"
                                                               "</cell 4>"));
    EXPECT_EQ(readNotebook("/p/e.ipynb", R"({"cells": []})")["note"], "The notebook has no cells.");
}

TEST(Notebook, CutsLongOutputs) {
    // The JSON library reads a brace list as an object when each element is a pair starting with a
    // string, and otherwise as an array. The number of braces therefore decides where a list of
    // cells or outputs begins.
    const Json notebook = {
        {"cells",
         {{{"cell_type", "code"}, {"outputs", {{{"output_type", "stream"}, {"text", std::string(5000, 'o')}}}}}}}};
    const QString content = readNotebook("/n.ipynb", QString::fromStdString(notebook.dump()))["content"].get<QString>();
    // 5000 characters less the 2000 shown leaves the 3000 named in the marker.
    EXPECT_TRUE(content.contains(QString(2000, u'o') + "… [3000 more characters]\n</output>")) << content.toStdString();
}

// Passes the cell as 2.0 to show that a whole floating-point number is accepted. The ratio, the
// umlauts and the stray 7 lie outside the edit and must come back unchanged.
TEST(Notebook, AnEditRewritesOnlyTheEditedCell) {
    const QString edited = editNotebook(notebookText, {{"cell", 2.0}, {"newSource", "x = 1\ny = 2"}}, "/p/n.ipynb");
    QString expected = notebookText;
    // Cuts from the edited cell's execution count up to the next entry. The search finds the right
    // cell because the other code cell has null there. The replacement keeps the key order, and
    // the source turns from a string into a list.
    const qsizetype from = expected.indexOf(QLatin1String("   \"execution_count\": 3,"));
    const qsizetype to = expected.indexOf(QLatin1String("  7,"));
    expected.replace(from, to - from, QStringLiteral(R"(   "execution_count": null,
   "id": "aaaa0002",
   "metadata": {
    "tags": []
   },
   "outputs": [],
   "source": [
    "x = 1\n",
    "y = 2"
   ]
  },
)"));
    EXPECT_EQ(edited, expected);
}

TEST(Notebook, KeepsTwoSpaceCrlfLayoutAndGivesNewCellsIds) {
    const QString crlf =
        QStringLiteral("{\r\n  \"cells\": [],\r\n  \"nbformat\": 4,\r\n  \"nbformat_minor\": 5\r\n}\r\n");
    const QString edited = editNotebook(
        crlf, {{"cell", 1}, {"editMode", "insert"}, {"cellType", "markdown"}, {"newSource", "hi"}}, "/n.ipynb");
    // The id is random, so a pattern stands in for a fixed text and accepts any eight hex digits.
    static const QRegularExpression layout(QStringLiteral(
        "^\\{\\r\\n  \"cells\": \\[\\r\\n    \\{\\r\\n      \"id\": \"[0-9a-f]{8}\",\\r\\n      \"cell_type\": "
        "\"markdown\",\\r\\n      \"metadata\": \\{\\},\\r\\n      \"source\": \\[\\r\\n        \"hi\"\\r\\n      "
        "\\]\\r\\n    \\}\\r\\n  \\],\\r\\n  \"nbformat\": 4,\\r\\n  \"nbformat_minor\": 5\\r\\n\\}\\r\\n$"));
    EXPECT_TRUE(layout.match(edited).hasMatch()) << edited.toStdString();

    const QString old = QStringLiteral(R"({"cells": [], "nbformat": 4, "nbformat_minor": 4})");
    const QString withoutId =
        editNotebook(old, {{"cell", 1}, {"editMode", "insert"}, {"cellType", "code"}, {"newSource", ""}}, "/n.ipynb");
    // The one-line input has no indentation to copy, so the result uses one space. It gets no
    // final break because the input had none, no id because of version 4.4, and an empty source
    // list for empty text.
    EXPECT_EQ(withoutId,
              "{\n \"cells\": [\n  {\n   \"cell_type\": \"code\",\n   \"metadata\": {},\n   \"source\": [],\n"
              "   \"execution_count\": null,\n   \"outputs\": []\n  }\n ],\n \"nbformat\": 4,\n"
              " \"nbformat_minor\": 4\n}");
}

TEST(Notebook, ReplacingWithMarkdownDropsOutputsAndDeletingRemovesTheCell) {
    const Json changed = *pelto::parseJson(
        editNotebook(notebookText, {{"cell", 2}, {"cellType", "markdown"}, {"newSource", "m"}}, "/n.ipynb").toUtf8());
    // The id and metadata survive the change of type; the execution count and the outputs are
    // gone.
    EXPECT_EQ(changed["cells"][1], Json::parse(R"({"cell_type": "markdown", "id": "aaaa0002",
        "metadata": {"tags": []}, "source": ["m"]})"));
    const Json fewer =
        *pelto::parseJson(editNotebook(notebookText, {{"cell", 1}, {"editMode", "delete"}}, "/n.ipynb").toUtf8());
    EXPECT_EQ(fewer["cells"].size(), 3u);
    // After the first cell is deleted, the former second one moves up to its place.
    EXPECT_EQ(fewer["cells"][0]["id"], "aaaa0002");
}

TEST(Notebook, RefusesBadEdits) {
    // Four empty objects count as cells that can be addressed. The final 5 holds position 5 but
    // can't be edited.
    const QString five = QStringLiteral(R"({"cells": [{}, {}, {}, {}, 5]})");
    const QString empty = QStringLiteral(R"({"cells": []})");
    struct Case {
        const char *name;
        QString text;
        Json input;
        QString refusal;
    };
    // Several inputs have more than one fault, which pins the order of the checks. The insert at 7
    // also lacks a source and a type, yet the position is refused first. The insert at 6 is in
    // range, so it gets as far as the missing type.
    const Case cases[] = {
        {"not an object", "[1]", {{"cell", 1}}, "/n.ipynb isn't a Jupyter notebook: it isn't a JSON object."},
        {"no cells", R"({"cells": 1})", {{"cell", 1}}, "/n.ipynb isn't a Jupyter notebook: it has no `cells`."},
        {"a fraction", five, {{"cell", 2.5}, {"newSource", ""}}, "`cell` must be a cell's number."},
        {"text for a cell", five, {{"cell", "2"}, {"newSource", ""}}, "`cell` must be a cell's number."},
        {"a bad mode",
         five,
         {{"cell", 1}, {"editMode", "move"}},
         "`editMode` must be `replace`, `insert` or `delete`."},
        {"a bad type", five, {{"cell", 1}, {"cellType", "raw"}}, "`cellType` must be `code` or `markdown`."},
        {"delete in an empty notebook",
         empty,
         {{"cell", 1}, {"editMode", "delete"}},
         "/n.ipynb has no cells; add one with `editMode` `insert` and `cell` 1."},
        {"past the last cell",
         five,
         {{"cell", 7}, {"newSource", ""}},
         "/n.ipynb has cells 1 to 5; there's no cell 7 to replace."},
        {"cell zero",
         five,
         {{"cell", 0}, {"newSource", ""}},
         "/n.ipynb has cells 1 to 5; there's no cell 0 to replace."},
        {"insert two past the end",
         five,
         {{"cell", 7}, {"editMode", "insert"}},
         "/n.ipynb has cells 1 to 5; there's no cell 7 to insert."},
        {"no source", five, {{"cell", 1}}, "`newSource` is required."},
        {"insert without a type",
         five,
         {{"cell", 6}, {"editMode", "insert"}, {"newSource", ""}},
         "`cellType` is required to insert a cell."},
        {"an entry that is no cell", five, {{"cell", 5}, {"newSource", ""}}, "Cell 5 of /n.ipynb isn't a cell."},
    };
    for (const Case &c : cases) {
        // Adds the case's name to a failure's output, since all cases share the same assertion
        // lines.
        SCOPED_TRACE(c.name);
        try {
            editNotebook(c.text, c.input, "/n.ipynb");
            // Reached only when the edit returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const FileToolError &error) {
            EXPECT_EQ(error.message(), c.refusal);
        }
    }
}

// The upper-case ending and the relative name check that readFile recognizes notebooks in any
// letter case and reports the full path.
TEST(Notebook, IsReadThroughReadFile) {
    QTemporaryDir folder;
    QFile file(folder.path() + "/a.IPYNB");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(notebookText.toUtf8());
    // Closing writes out the buffered text before readFile opens the file.
    file.close();
    const Json result = testing_support::runTask(readFile({"a.IPYNB", folder.path(), 1, 0}));
    EXPECT_EQ(result["cells"], 4);
    EXPECT_EQ(result["path"].get<QString>(), folder.path() + "/a.IPYNB");
}

}  // namespace
