// placeholder until the first unit lands
namespace veltra {}
