/* HTML to text: parse with libxml2's recovering HTML parser, cut out style and script elements and
 * take the root's text content. Also initialises libxml2 once, before main, so that no two threads
 * ever race through its lazy initialisation. */
#include "library/html_text.h"

#include "library/xml_handles.h"
#include "type/type.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>
#include <memory>

ZEL_MODULE_DETAILS(ZelTextHtml,
	"{ \"title\" : \"ZelTextHtml\", \"dependencies\" : [ \"libxml2\", \"zlib\", \"ZelText\" ] }")

namespace
{

__attribute__((constructor)) void initialiseXmlParser()
{
	xmlInitParser();
}

using zel::xml::Document;
using zel::xml::XmlString;
using zel::xml::XPathContext;
using zel::xml::XPathResult;

// Recover from broken markup and keep the parser's own error and warning output quiet.
constexpr int parseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

// Unlinks every style and script element and then frees them. All are unlinked before any is
// freed, so an element nested in another one is detached from it first and freed once.
bool removeStyleAndScript(xmlDoc *document)
{
	XPathContext context(xmlXPathNewContext(document));
	if (!context)
		return false;
	XPathResult result(xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>("//style|//script"), context.get()));
	if (!result)
		return false;
	xmlNodeSet *nodes = result->nodesetval;
	int count = nodes ? nodes->nodeNr : 0;
	std::unique_ptr<xmlNode *[]> unlinked(new xmlNode *[count > 0 ? count : 1]);
	for (int i = 0; i < count; ++i)
	{
		unlinked[i] = nodes->nodeTab[i];
		xmlUnlinkNode(unlinked[i]);
	}
	result.reset();
	for (int i = 0; i < count; ++i)
		xmlFreeNode(unlinked[i]);
	return true;
}

} // namespace

extern "C" ZelText ZelText_removeHtml(ZelText html)
{
	if (!html)
		return nullptr;
	if (!strchr(html, '&') && !strchr(html, '<'))
		return ZelText_make(html);

	Document document(htmlReadDoc(reinterpret_cast<const xmlChar *>(html), "", "UTF-8", parseOptions));
	if (!document || !removeStyleAndScript(document.get()))
		return nullptr;
	xmlNode *root = xmlDocGetRootElement(document.get());
	if (!root)
		return ZelText_make("");
	XmlString content(xmlNodeGetContent(root));
	return ZelText_make(reinterpret_cast<const char *>(content.get()));
}
