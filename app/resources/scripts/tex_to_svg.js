// The TeX renderer the app runs in its embedded script engine: MathJax's TeX input and SVG output
// on its own light DOM, without a browser. peltoTexToSvg gives the formula as an SVG document and
// throws on TeX it cannot parse, so that the caller shows the source instead.
var mathjax = require('mathjax-full/js/mathjax.js').mathjax;
var TeX = require('mathjax-full/js/input/tex.js').TeX;
var SVG = require('mathjax-full/js/output/svg.js').SVG;
var liteAdaptor = require('mathjax-full/js/adaptors/liteAdaptor.js').liteAdaptor;
var RegisterHTMLHandler = require('mathjax-full/js/handlers/html.js').RegisterHTMLHandler;
var AllPackages = require('mathjax-full/js/input/tex/AllPackages.js').AllPackages;

var adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

// These two packages draw errors as red text in the formula; the caller must learn of them instead.
var packages = AllPackages.filter(function (name) {
  return name !== 'noerrors' && name !== 'noundefined';
});
var tex = new TeX({
  packages: packages,
  formatError: function (jax, error) {
    throw error;
  },
});
// Glyphs drawn as paths where they stand: the image renderer follows no references between them.
var svg = new SVG({ fontCache: 'none' });
var page = mathjax.document('', { InputJax: tex, OutputJax: svg });

globalThis.peltoTexToSvg = function (source, display) {
  return adaptor.innerHTML(page.convert(source, { display: display }));
};
