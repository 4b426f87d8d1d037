// The code highlighter the app runs in its embedded script engine: highlight.js with its common
// languages. peltoHighlight gives highlight.js's own HTML for a text, so what the app shows is
// exactly what highlight.js makes of it; an unknown language throws.
var hljs = require('highlight.js/lib/common');

// The engine ignores the m flag of an expression that also has the u flag, so "$" no longer
// matches at the end of each line. The few grammars that ask for u need it only for Unicode
// property classes, which the bundling step has already written out as plain ranges.
hljs.listLanguages().forEach(function (name) {
  hljs.getLanguage(name).unicodeRegex = false;
});

globalThis.peltoHighlight = function (language, code) {
  return hljs.highlight(code, { language: language, ignoreIllegals: true }).value;
};
