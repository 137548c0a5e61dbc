// placeholder
namespace veltra {}
