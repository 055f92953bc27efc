/* Make Dictionary: the caller's retain of the dictionary retains both lists, which the input ports
 * keep holding too. */
#include "node/dictionary_make.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_dictionary_make_ZelText_ZelReal,
				   R"({ "title" : "Make Dictionary", "keywords" : [ "key", "value", "map", "pairs", "table" ], )"
				   R"("version" : "1.0.0", "node" : { "isInterface" : false } })")

extern "C" void zel_dictionary_make_ZelText_ZelReal__nodeEvent(ZelList_ZelText keys, ZelList_ZelReal values,
															   ZelDictionary_ZelText_ZelReal *dictionary)
{
	*dictionary = ZelDictionaryCreateWithLists_ZelText_ZelReal(keys, values);
}
