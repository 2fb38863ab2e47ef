#include <gtest/gtest.h>

#include "net/url.h"

using namespace skyvane::net;

TEST(EscapeUrl, EscapesThePathAndLeavesTheQuery) {
    // Unsafe bytes of the UTF-8 form become %XX; "%" and the safe marks stay.
    EXPECT_EQ(EscapeUrl(u"http://h/a b/\u00fc%41!'()*-._~:?x y#z"), u"http://h/a%20b/%C3%BC%41!'()*-._~:?x y#z");
    EXPECT_EQ(EscapeUrl(u"http://h/p#frag ment"), u"http://h/p#frag ment");
    // Control characters would end the request line: escaped in the query too.
    EXPECT_EQ(EscapeUrl(u"http://h/a\r\nb?x=\r\nHost: y\t\x7f"), u"http://h/a%0D%0Ab?x=%0D%0AHost: y%09%7F");
    // As a whole text "?", "#", "&", "=" and blanks are escaped too.
    EXPECT_EQ(EscapeUrl(u"New York?&=#", true), u"New%20York%3F%26%3D%23");
    EXPECT_EQ(EscapeUrl(u"\u041c\u043e\u0441\u043a\u0432\u0430", true), u"%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0");
}

TEST(SplitUrl, ReadsEveryPart) {
    ParsedUrl u;
    ASSERT_TRUE(SplitUrl(u"http://joe:secret@example.org:8080/a/b.aspx?x=1#f", u));
    EXPECT_EQ(u.scheme, u"http");
    EXPECT_EQ(u.schemeIndex, kSchemeHttp);
    EXPECT_EQ(u.userName, u"joe");
    EXPECT_EQ(u.password, u"secret");
    EXPECT_EQ(u.host, u"example.org");
    EXPECT_EQ(u.port, 8080);
    EXPECT_EQ(u.path, u"/a/b.aspx");
    EXPECT_EQ(u.extraInfo, u"?x=1#f");

    ASSERT_TRUE(SplitUrl(u"http://example.org", u));
    EXPECT_EQ(u.port, 80);  // the scheme's default
    EXPECT_EQ(u.path, u"");
    EXPECT_EQ(u.extraInfo, u"");
    ASSERT_TRUE(SplitUrl(u"http://h#top?x", u));
    EXPECT_EQ(u.path, u"");
    EXPECT_EQ(u.extraInfo, u"#top?x");  // from the first "?" or "#"

    ASSERT_TRUE(SplitUrl(u"ftp://h/x", u));
    EXPECT_EQ(u.port, 21);
    ASSERT_TRUE(SplitUrl(u"socks://h", u));
    EXPECT_EQ(u.port, 1080);
    ASSERT_TRUE(SplitUrl(u"file://h/x", u));
    EXPECT_EQ(u.port, 0);
    ASSERT_TRUE(SplitUrl(u"mailto:joe@example.org", u));  // no "//" for mailto
    EXPECT_EQ(u.schemeIndex, kSchemeMailto);
    EXPECT_EQ(u.userName, u"joe");
    EXPECT_EQ(u.host, u"example.org");
}

TEST(SplitUrl, RefusesBadUrls) {
    ParsedUrl u;
    EXPECT_FALSE(SplitUrl(u"gopherx://h/", u));     // unknown scheme
    EXPECT_FALSE(SplitUrl(u"www.example.org/", u));  // no scheme
    EXPECT_FALSE(SplitUrl(u"http:/h/", u));          // no "//"
    EXPECT_FALSE(SplitUrl(u"http://h:65536/", u));   // port beyond 16 bits
    EXPECT_FALSE(SplitUrl(u"http://h:8o/", u));      // port not decimal
    // Each part has its maximum length.
    EXPECT_TRUE(SplitUrl(u"http://" + std::u16string(256, u'h') + u"/", u));
    EXPECT_FALSE(SplitUrl(u"http://" + std::u16string(257, u'h') + u"/", u));
    EXPECT_TRUE(SplitUrl(u"http://h/" + std::u16string(2047, u'p'), u));
    EXPECT_FALSE(SplitUrl(u"http://h/" + std::u16string(2048, u'p'), u));
    EXPECT_FALSE(SplitUrl(u"http://h/?" + std::u16string(2048, u'q'), u));
    EXPECT_FALSE(SplitUrl(u"http://" + std::u16string(129, u'u') + u"@h/", u));
    EXPECT_FALSE(SplitUrl(u"http://u:" + std::u16string(129, u'p') + u"@h/", u));
}

TEST(BuildAbsoluteUrl, WritesThePortOnlyWhenNotTheDefault) {
    ParsedUrl u;
    ASSERT_TRUE(SplitUrl(u"http://joe:pw@h:80/a?b", u));
    std::u16string text;
    ASSERT_TRUE(BuildAbsoluteUrl(u, text));
    EXPECT_EQ(text, u"http://joe:pw@h/a?b");
    u.port = 8080;
    u.password.clear();
    u.path = u"x";  // a path without "/" gets one
    ASSERT_TRUE(BuildAbsoluteUrl(u, text));
    EXPECT_EQ(text, u"http://joe@h:8080/x?b");
    u.path.clear();
    u.userName.clear();
    ASSERT_TRUE(BuildAbsoluteUrl(u, text));
    EXPECT_EQ(text, u"http://h:8080/?b");

    ASSERT_TRUE(SplitUrl(u"mailto:joe@h", u));
    ASSERT_TRUE(BuildAbsoluteUrl(u, text));
    EXPECT_EQ(text, u"mailto:joe@h/");

    // 2083 characters at most.
    ASSERT_TRUE(SplitUrl(u"http://h/", u));
    u.path = u"/" + std::u16string(2083 - 9, u'p');  // "http://h" is 8, then the path
    ASSERT_TRUE(BuildAbsoluteUrl(u, text));
    EXPECT_EQ(text.size(), 2083u);
    u.path += u"p";
    text = u"unchanged";
    EXPECT_FALSE(BuildAbsoluteUrl(u, text));
    EXPECT_EQ(text, u"unchanged");
}
