#pragma once
// The gallery's page of a sample reply with every element a reply can hold, to look at in each
// theme and language; `scrolled` turns the wide code and formulas sideways once they are drawn.

class QWidget;

namespace pelto::gallery {

QWidget *makeReplyPage(bool chinese, bool scrolled = false);

}  // namespace pelto::gallery
