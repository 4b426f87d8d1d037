#pragma once
// The gallery's page of a sample reply with every element a reply can hold, to look at in each
// theme and language.

class QWidget;

namespace pelto::gallery {

QWidget *makeReplyPage(bool chinese);

}  // namespace pelto::gallery
